/*
 * Builds the demo scene in an engine without a window and inspects the objects: first that the
 * default scene holds each kind of content, then that the options scale it to a requested size.
 */
#include "platform/render/demo_scene.h"

#include <gtest/gtest.h>

#include "platform/core/headless.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/skid_marks.h"
#include "platform/render/tests/render_fixture.h"

namespace voltrix {
namespace {

using DemoScenery = test::EngineFixture;

TEST_F(DemoScenery, HasEverythingThePicturesShow) {
  const DemoScene scene = BuildDemoScene();
  EXPECT_EQ(Camera::Main(), scene.camera);
  EXPECT_NE(Light::Main(), nullptr);
  EXPECT_GT(scene.skids->SectionCount(), 20);
  int emissive = 0, blended = 0;
  for (MeshRenderer* r : scene.root->GetComponentsInChildren<MeshRenderer>())
    for (const MaterialPtr& m : r->sharedMaterials()) {
      // Each bool adds 0 or 1 per material slot, so a material shared by several renderers counts
      // several times.
      emissive += m->EmissionEnabled();
      blended += m->renderQueue == RenderQueue::Transparent;
    }
  EXPECT_GT(emissive, 0);
  EXPECT_GT(blended, 0);
  // Sparks are counted after the engine has stepped, since emission over time needs frames.
  HeadlessDriver(engine, 60.0f).RunFrames(2);
  EXPECT_GT(scene.sparks->ParticleCount(), 0u);
}

TEST_F(DemoScenery, GrowsToTheAskedRenderersAndTriangles) {
  DemoSceneOptions options;
  options.renderers = 300;
  options.triangles = 50000;
  const DemoScene scene = BuildDemoScene(options);
  EXPECT_EQ(scene.renderers, 300);
  EXPECT_GE(scene.triangles, 50000u);
  // Triangles may overshoot the request by less than 2000, while the renderer count must match
  // exactly.
  EXPECT_LT(scene.triangles, 52000u);
  EXPECT_EQ(static_cast<int>(scene.root->GetComponentsInChildren<MeshRenderer>().size()), 300);
}

}  // namespace
}  // namespace voltrix
