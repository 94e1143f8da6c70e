/*
 * Tests components that animate a material by running an engine for a set number of frames and
 * reading the material back. Tests add a component and fill in its fields before the first frame,
 * because the component starts in that frame. The blink tests extend the shared fixture with a
 * material that is already lit and a counter of visible toggles.
 */
#include <gtest/gtest.h>

#include "effects/emission_blink.h"
#include "effects/material_value.h"
#include "effects/texture_scroll.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"

namespace voltrix {
namespace {

class AnimatedMaterialsTest : public ::testing::Test {
 protected:
  // Declared first because members are built in this order and the driver takes a reference to the
  // engine.
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};  // 0.02 s frames
  MaterialPtr mat = Material::Create("lit");
  GameObject* object = GameObject::Create("Prop");
};

TEST_F(AnimatedMaterialsTest, MaterialValueWithMinEqualToMaxSetsOnceAndEnds) {
  auto* value = object->AddComponent<MaterialValue>();
  value->materialTarget = mat;
  value->valueToChange = "_Fade";
  value->min = value->max = 0.7f;
  // With min equal to max the loop is never entered, so a speed of zero does no harm here.
  value->changeSpeed = 0.0f;  // would never arrive if it moved at all
  driver.RunFrames(1);
  EXPECT_FALSE(value->Animating());
  EXPECT_EQ(mat->GetFloat("_Fade"), 0.7f);
}

TEST_F(AnimatedMaterialsTest, MaterialValueRunsToMaxAndFadesItsSoundWithIt) {
  auto* source = object->AddComponent<AudioSource>();
  source->SetVolume(0.8f);
  auto* value = object->AddComponent<MaterialValue>();
  value->materialTarget = mat;
  value->valueToChange = "_Fade";
  value->min = 0.0f;
  value->max = 2.0f;
  value->changeSpeed = 2.0f;  // one second
  value->fadeAudio = true;
  value->source = source;
  // The first step is taken as it starts; the volume follows the value each frame ends with.
  driver.RunFrames(25);
  // Each step is 2 × 0.02 = 0.04. One is taken at the start and one after each of the 25 waits,
  // which makes 26 steps or 1.04.
  EXPECT_NEAR(mat->GetFloat("_Fade"), 1.04f, 1e-5f);
  // The volume is set on resuming, before the next step, so it still reflects 25 steps: 1.0 of 2.0
  // is half way, and half of 0.8 is 0.4.
  EXPECT_NEAR(source->Volume(), 0.4f, 1e-5f);
  EXPECT_EQ(value->startVol, 0.8f);
  driver.RunFrames(30);
  EXPECT_FALSE(value->Animating());
  EXPECT_EQ(mat->GetFloat("_Fade"), 2.0f);
  EXPECT_EQ(source->Volume(), 0.0f);
}

TEST_F(AnimatedMaterialsTest, MaterialValueLeavesTheSoundAloneWithoutFade) {
  auto* source = object->AddComponent<AudioSource>();
  source->SetVolume(0.8f);
  auto* value = object->AddComponent<MaterialValue>();
  value->materialTarget = mat;
  value->valueToChange = "_Fade";
  value->source = source;
  // The default range of 0 to 1 at speed 1 takes 50 frames, so 60 are enough to finish.
  driver.RunFrames(60);
  EXPECT_EQ(mat->GetFloat("_Fade"), 1.0f);
  EXPECT_EQ(source->Volume(), 0.8f);
}

class EmissionBlinkTest : public AnimatedMaterialsTest {
 protected:
  EmissionBlinkTest() {
    // Lit beforehand, so that going dark at the start shows as a change.
    mat->SetEmission(true);
    blink = object->AddComponent<EmissionBlink>();
    blink->target = mat;
  }
  // Frames whose end shows a different emission from the frame before.
  int CountToggles(long frames) { return CountToggles(frames, driver); }
  // Compares the emission at the ends of frames, so two toggles inside one frame would cancel out.
  // The time between toggles has to be longer than a frame.
  int CountToggles(long frames, HeadlessDriver& frameDriver) {
    int toggles = 0;
    bool last = mat->EmissionEnabled();
    for (long i = 0; i < frames; ++i) {
      frameDriver.RunFrames(1);
      toggles += mat->EmissionEnabled() != last;
      last = mat->EmissionEnabled();
    }
    return toggles;
  }
  EmissionBlink* blink;
};

TEST_F(EmissionBlinkTest, StartsDarkThenTogglesAfterTheDelayAtItsRate) {
  blink->delay = 0.1f;
  blink->blinkSpeed = 0.25f;
  struct Sample {
    float time;
    bool lit;
  };
  float now = 0.0f;
  // Toggles at 0.1 (on), 0.35 (off), 0.6 (on).
  for (const Sample s : {Sample{0.02f, false}, Sample{0.08f, false}, Sample{0.14f, true},
                         Sample{0.32f, true}, Sample{0.40f, false}, Sample{0.58f, false},
                         Sample{0.64f, true}}) {
    // RunSeconds takes a length, so the sample times are turned into differences. Each sample lies
    // at least one frame away from a toggle.
    driver.RunSeconds(s.time - now);
    now = s.time;
    EXPECT_EQ(mat->EmissionEnabled(), s.lit) << "at " << s.time << " s";
  }
}

TEST_F(EmissionBlinkTest, KeepsToItsTimetableWhateverTheFrameLength) {
  // A blink lasts 6.6 of these frames. If each wait were counted from the frame that showed the
  // last toggle, it would take 7 frames and only about 90 toggles would fit.
  HeadlessDriver sixty(engine, 60.0f);
  blink->delay = 0.05f;
  // The last toggle counted is k = 95, as 0.05 + 0.11 × 95 = 10.5.
  blink->blinkSpeed = 0.11f;  // not a whole number of frames
  // Going dark at the start, then toggles at 0.05 + 0.11 k within 10.5 s: 96 of them.
  EXPECT_EQ(CountToggles(630, sixty), 1 + 96);
}

TEST_F(EmissionBlinkTest, SwitchingOffLeavesTheLampLitAndStopsBlinking) {
  blink->blinkSpeed = 0.1f;
  driver.RunFrames(8);  // toggled on at 0 and off at 0.1
  // Dark at this point, so the light seen next can only come from switching off.
  ASSERT_FALSE(mat->EmissionEnabled());
  blink->SetEnabled(false);
  EXPECT_TRUE(mat->EmissionEnabled());
  EXPECT_EQ(CountToggles(50), 0);
  blink->SetEnabled(true);
  // A second has room for about ten toggles; the loose bound leaves the exact moment of the
  // restart open.
  EXPECT_GT(CountToggles(50), 5);
}

TEST_F(AnimatedMaterialsTest, TextureScrollJumpsToItsOffsetAndMovesWithGameTime) {
  mat->SetTextureOffset({0.3f, 0.3f});
  auto* scroll = object->AddComponent<TextureScroll>();
  scroll->targetMat = mat;
  scroll->Offset = {0.5f, 0.0f};
  scroll->Scroll = {1.0f, -2.0f};
  driver.RunFrames(10);  // 0.2 s
  // 0.5 + 1 × 0.2 = 0.7; adding to the material's earlier 0.3 would have given 0.5.
  EXPECT_NEAR(mat->GetTextureOffset().x, 0.7f, 1e-5f);
  EXPECT_NEAR(mat->GetTextureOffset().y, -0.4f, 1e-5f);
  Time::SetTimeScale(0.0f);  // paused: the belt stops
  driver.RunFrames(10);
  EXPECT_NEAR(mat->GetTextureOffset().x, 0.7f, 1e-5f);
  Time::SetTimeScale(3.0f);
  driver.RunFrames(10);
  // Ten frames at triple speed are 0.6 s of game time, which takes 0.7 to 1.3.
  EXPECT_NEAR(mat->GetTextureOffset().x, 1.3f, 1e-4f);
  EXPECT_EQ(mat->GetTextureOffset(), scroll->Offset);
}

}  // namespace
}  // namespace voltrix
