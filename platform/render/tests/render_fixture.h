#pragma once
// Shared by the render tests: an engine per test, and for drawing tests one hidden window with
// its renderer for the whole test program (opening a GL context per test would be slow).
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/maths.h"
#include "platform/mesh/primitives.h"
#include "platform/render/camera.h"
#include "platform/render/image.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_quality.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/render/window.h"

namespace voltrix::test {

/// Makes an object showing `mesh` with `materials` at a pose.
inline GameObject* AddMeshObject(const char* name, const Mesh& mesh,
                                 std::vector<MaterialPtr> materials, const glm::vec3& position,
                                 const glm::vec3& eulerDegrees = glm::vec3(0)) {
  GameObject* o = GameObject::Create(name);
  o->transform().SetPosition(position);
  o->transform().SetRotation(QuatFromEuler(eulerDegrees));
  o->AddComponent<MeshFilter>(std::make_shared<const Mesh>(mesh));
  o->AddComponent<MeshRenderer>(std::move(materials));
  return o;
}

/// A camera at `position` looking at `target`, clearing to `clear`, without fog.
inline Camera* AddCamera(const glm::vec3& position, const glm::vec3& target,
                         const glm::vec4& clear = {0, 0, 0, 1}, float fieldOfView = 60.0f) {
  GameObject* o = GameObject::Create("Camera");
  o->tag = "MainCamera";
  o->transform().SetPosition(position);
  o->transform().LookAt(target);
  Camera* camera = o->AddComponent<Camera>();
  camera->clearColor = clear;
  camera->fieldOfView = fieldOfView;
  camera->fogEnd = 0.0f;
  return camera;
}

/// A render quality without anti-aliasing or shadows, so flat colours come out exact.
inline RenderQuality PlainQuality() {
  RenderQuality q;
  q.name = "Plain";
  q.msaaSamples = 0;
  q.shadows = false;
  return q;
}

/// An engine per test.
class EngineFixture : public ::testing::Test {
 protected:
  Engine engine;
};

/// Drawing tests: skipped with a reason when the process has no display; a display that is
/// there but cannot give a GL context is a failure.
class RenderFixture : public EngineFixture {
 protected:
  static void SetUpTestSuite() {
    if (!Window::DisplayAvailable() || window) return;
    WindowOptions options;
    options.hidden = true;
    options.width = kWindowWidth;
    options.height = kWindowHeight;
    WindowResult opened = Window::Open(options);
    if (!opened.window) {
      setupError = opened.error;
      return;
    }
    window = std::move(opened.window);
    RendererResult made = Renderer::Create(*window);
    if (!made.renderer) {
      setupError = made.error;
      return;
    }
    renderer = std::move(made.renderer);
  }

 public:
  /// Closes the shared window once every test has run (see render_environment.cpp).
  static void CloseWindow() {
    renderer.reset();
    window.reset();
  }

 protected:
  void SetUp() override {
    if (!Window::DisplayAvailable())
      GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
    ASSERT_TRUE(renderer) << setupError;
    QualitySettings::Set(PlainQuality());
    Screen::SetSize(kWidth, kHeight);
  }
  void TearDown() override { QualitySettings::Set(QualitySettings::Presets().back()); }

  Image Render() { return renderer->RenderImage(kWidth, kHeight); }

  /// The pixel where the camera sees a world point (after Render, at the picture's size).
  static glm::u8vec4 PixelAt(const Image& image, const Camera& camera, const glm::vec3& world) {
    const glm::vec3 v = camera.WorldToViewportPoint(world);
    const int x = static_cast<int>(v.x * static_cast<float>(image.width));
    const int y = static_cast<int>((1.0f - v.y) * static_cast<float>(image.height));
    EXPECT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height)
        << "the point projects outside the picture";
    return image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
  }

  static constexpr int kWidth = 200, kHeight = 150;
  static constexpr int kWindowWidth = 160, kWindowHeight = 120;
  static inline std::unique_ptr<Window> window;
  static inline std::unique_ptr<Renderer> renderer;
  static inline std::string setupError;
};

/// Prints a pixel as (r, g, b, a) in failure messages.
inline std::string Describe(glm::u8vec4 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         ", " + std::to_string(c.a) + ")";
}

}  // namespace voltrix::test
