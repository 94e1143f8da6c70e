// The road editor's camera: the cursor's piece and its neighbours project inside the part of the
// screen the panels leave free, at every piece of a long road, and no further back than needed.
#include "levels/road_editor_view.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "levels/level_content.h"
#include "levels/tests/temp_store.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace voltrix {
namespace {

// The editor's free part at 1280 x 720: right of the road panel, left of the mechanism panel,
// above the status line, below the top row.
constexpr ViewportRect kFree{420.0f / 1280.0f, 54.0f / 720.0f, 950.0f / 1280.0f, 672.0f / 720.0f};
constexpr float kAspect = 1280.0f / 720.0f;

class EditorViewTest : public ::testing::Test {
 protected:
  EditorViewTest() {
    Physics::Install(engine);
    Physics::SetAutoSimulation(false);
    SceneManager::Register("View", [](Scene&) {});
    SceneManager::LoadMain("View");
    GameObject* o = GameObject::Create("Camera");
    cam = o->AddComponent<Camera>();
    cam->fieldOfView = 50.0f;
    cam->SetAspect(kAspect);
  }
  static glm::quat Looking(float pitch, float yaw) {
    return glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
  }
  // How far inside the free part the box's corners are at the least (negative: outside).
  float Margin(const Bounds& box) const {
    float least = 1.0f;
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z};
      const glm::vec3 v = cam->WorldToViewportPoint(corner);
      EXPECT_GT(v.z, cam->nearClipPlane) << "a corner is behind the camera";
      least = std::min({least, v.x - kFree.x0, kFree.x1 - v.x, v.y - kFree.y0, kFree.y1 - v.y});
    }
    return least;
  }
  void Place(const Bounds& box, const glm::quat& rotation) {
    cam->transform().SetPositionAndRotation(
        FramingPosition(box, rotation, cam->fieldOfView, kAspect, kFree, cam->nearClipPlane + 1.0f), rotation);
  }

  TempStore store;
  Engine engine;
  HeadlessDriver driver{engine, 60.0f};
  Camera* cam = nullptr;
};

TEST_F(EditorViewTest, ABoxIsFramedInsideTheFreePartAndTouchesItsEdge) {
  struct Case {
    glm::vec3 centre, size;
    float pitch, yaw;
  };
  const Case cases[] = {
      {{0, 0, 0}, {8, 1, 20}, 55, 0},        {{100, -30, 400}, {40, 6, 12}, 55, 0},
      {{-50, 10, 7}, {2, 2, 2}, 35, 90},     {{0, 0, 0}, {200, 30, 10}, 75, 30},
      {{5, 0, -80}, {8, 25, 8}, 55, -45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.x);
    const Bounds box = Bounds::FromCenterSize(c.centre, c.size);
    Place(box, Looking(c.pitch, c.yaw));
    const float margin = Margin(box);
    EXPECT_GE(margin, -1e-4f);
    EXPECT_LT(margin, 0.01f) << "the camera stands no further back than it must";
  }
}

TEST_F(EditorViewTest, EveryPieceOfALongShippedRoadIsFramedWithItsNeighbours) {
  GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  LevelScreen screen = ComposeLevelScreen(*read.content);
  screen.builder->simpleLoad = true;
  screen.builder->gameObject().SetActive(true);
  driver.RunFrames(1);
  // Forty pieces of every group, turning, climbing and jumping, far from the origin by the end.
  Road* road = screen.builder->levelPacks[0]->levels[0].Get();
  ASSERT_TRUE(road);
  road->pieces.clear();
  road->accessories.clear();
  for (int i = 0; i < 40; ++i) road->pieces.push_back((i * 7) % 29);
  screen.builder->selectedPack = 0;
  screen.builder->selectedRoad = 0;
  screen.builder->BuildRoad(SceneManager::Main(), false);
  ASSERT_EQ(screen.builder->loadedPieces.size(), 40u);
  const glm::quat view = Looking(read.content->track.camera.pitch, read.content->track.camera.yaw);
  float far = 0.0f;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    const Bounds near = CursorNeighbourhood(*screen.builder, *road, i);
    ASSERT_FALSE(near.empty);
    Place(near, view);
    EXPECT_GE(Margin(near), -1e-4f);
    const glm::vec3 piece = screen.builder->loadedPieces[static_cast<std::size_t>(i)]->transform().Position();
    far = std::max(far, glm::distance(piece, cam->transform().Position()));
  }
  EXPECT_LT(far, 250.0f) << "three pieces never need the camera that far back";
  EXPECT_TRUE(CursorNeighbourhood(*screen.builder, *road, 40).empty);
}

}  // namespace
}  // namespace voltrix
