#include <gtest/gtest.h>

#include "effects/material_instance_value.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"

namespace voltrix {
namespace {

class MaterialInstanceValueTest : public ::testing::Test {
 protected:
  MaterialInstanceValueTest() {
    renderer = GameObject::Create("Barrel")->AddComponent<MeshRenderer>(
        std::vector<MaterialPtr>{metal, metal, stripe});
    other = GameObject::Create("OtherBarrel")->AddComponent<MeshRenderer>(
        std::vector<MaterialPtr>{metal});
    anim = renderer->gameObject().AddComponent<MaterialInstanceValue>();
    anim->materialTarget = renderer;
    anim->valueToChange = "_Glow";
    driver.RunFrames(1);  // a frame has a length once one has run
  }
  float Slot(int i) { return renderer->sharedMaterials()[i]->GetFloat("_Glow", -99.0f); }

  Engine engine;
  HeadlessDriver driver{engine, 60.0f};
  MaterialPtr metal = Material::Create("lit");
  MaterialPtr stripe = Material::Create("lit");
  MeshRenderer* renderer;
  MeshRenderer* other;
  MaterialInstanceValue* anim;
};

TEST_F(MaterialInstanceValueTest, AnimatesOnlyTheRenderersOwnFirstMaterials) {
  anim->numberOfMats = 2;
  anim->StartAnim();
  driver.RunFrames(3);
  EXPECT_GT(Slot(0), 0.0f);
  EXPECT_LT(Slot(0), 1.0f);
  EXPECT_EQ(Slot(1), Slot(0));
  EXPECT_NE(renderer->sharedMaterials()[0], metal);  // an instance, not the shared paint
  EXPECT_FALSE(metal->HasFloat("_Glow"));            // the other barrel does not glow
  EXPECT_FALSE(other->sharedMaterial()->HasFloat("_Glow"));
  EXPECT_EQ(Slot(2), -99.0f);  // beyond numberOfMats
}

TEST_F(MaterialInstanceValueTest, StartSetsMinAtOnce) {
  anim->min = 0.25f;
  anim->StartAnim();
  // The first step is taken in the starting call with this frame's length.
  EXPECT_GE(Slot(0), 0.25f);
  EXPECT_LE(Slot(0), 0.25f + 1.0f / 60.0f + 1e-6f);
}

struct AnimRun {
  float min, max, changeSpeed;
  long framesAtLeast;  // frames that must pass before it can reach max
};

class MaterialInstanceValueRuns : public MaterialInstanceValueTest,
                                  public ::testing::WithParamInterface<AnimRun> {};

TEST_P(MaterialInstanceValueRuns, StopsExactlyAtMaxNeverPastIt) {
  const AnimRun run = GetParam();
  anim->min = run.min;
  anim->max = run.max;
  anim->changeSpeed = run.changeSpeed;
  anim->numberOfMats = 9;  // more than the renderer has: all three
  anim->StartAnim();
  long frames = 0;
  const float low = std::min(run.min, run.max), high = std::max(run.min, run.max);
  while (anim->Animating() && frames < 1000) {
    driver.RunFrames(1);
    ++frames;
    ASSERT_GE(Slot(0), low);
    ASSERT_LE(Slot(0), high);
  }
  EXPECT_FALSE(anim->Animating());
  EXPECT_GE(frames, run.framesAtLeast);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Slot(i), run.max) << "slot " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, MaterialInstanceValueRuns,
                         ::testing::Values(AnimRun{0.0f, 1.0f, 0.7f, 80},  // 1/0.7 s, uneven steps
                                           AnimRun{2.0f, -1.0f, 6.0f, 29},  // downward
                                           AnimRun{0.5f, 0.5f, 1.0f, 0}));  // min == max: once

TEST_F(MaterialInstanceValueTest, RestartBeginsAgainFromMin) {
  anim->changeSpeed = 0.5f;
  anim->StartAnim();
  driver.RunFrames(30);
  const float halfway = Slot(0);
  anim->StartAnim();
  EXPECT_LT(Slot(0), halfway / 2);
  driver.RunFrames(30);
  EXPECT_NEAR(Slot(0), halfway, 0.02f);  // one animation, not two adding up
}

TEST_F(MaterialInstanceValueTest, WithoutARendererItEndsQuietly) {
  anim->materialTarget = nullptr;
  anim->max = 0.1f;
  anim->StartAnim();
  driver.RunFrames(10);
  EXPECT_FALSE(anim->Animating());
}

}  // namespace
}  // namespace voltrix
