/*
 * Tests a scan that swaps an object's materials for a scan material, lifts a grid while a cut
 * height moves in step, then puts the materials back. The fixture builds one road with three kinds
 * of part, and each scan test starts a scan, advances time through the headless driver and
 * compares the parts' materials with the one they started with. Grid position and "_CutHeight"
 * show how far a scan has come. The last test needs no scene: it measures the samples of the
 * synthesised sound directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "effects/scan_effect.h"

namespace voltrix {
namespace {

// The road carries one part for each case: a plain tile, a sign tagged "NoScan" and a crate with a
// RigidBody. All three share one material, so a changed pointer in a slot reveals a scan.
class ScanEffectTest : public ::testing::Test {
 protected:
  ScanEffectTest() {
    Physics::Install(engine);
    scanner = GameObject::Create("Scanner")->AddComponent<ScanEffect>();
    scanner->scanMatBig = Material::Create("scan");
    scanner->scanMatSmall = Material::Create("scan");
    scanner->buildGrid = GameObject::Create("Grid");
    road = GameObject::Create("Road");
    tile = Part("Tile", road);
    hidden = Part("Sign", road);
    hidden->gameObject().tag = "NoScan";
    loose = Part("Crate", road);
    loose->gameObject().AddComponent<RigidBody>();
  }
  // Both slots get the same material, so comparing the full list also proves that the second slot
  // is swapped.
  MeshRenderer* Part(const char* name, GameObject* parent) {
    GameObject* o = GameObject::Create(name, &parent->transform());
    return o->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{own, own});
  }
  // Looks at the first slot only, and compares pointers, not colours or shader values.
  bool Scanning(MeshRenderer* r) const { return r->sharedMaterials().front() != own; }
  // Must stay above the driver, which is built from it; members are initialised in declaration
  // order.
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};  // 0.02 s frames
  MaterialPtr own = Material::Create("lit");
  ScanEffect* scanner;
  GameObject* road;
  MeshRenderer* tile;
  MeshRenderer* hidden;
  MeshRenderer* loose;
};

TEST_F(ScanEffectTest, ScanFromZeroToMinusTwoAtSpeedFourTakesHalfASecondAndRestores) {
  scanner->ScanObject(road, 0.0f, -2.0f, 4.0f, 1.0f, true);
  EXPECT_TRUE(road->ActiveSelf());
  EXPECT_EQ(tile->sharedMaterials(), std::vector<MaterialPtr>(2, scanner->scanMatBig));
  EXPECT_FALSE(Scanning(hidden));  // "NoScan" parts keep their own materials
  driver.RunFrames(10);            // 0.2 s: the grid has risen part of the way
  const float gridHeight = scanner->buildGrid->transform().Position().y;
  // Ten frames of 0.02 s at speed 4 give about 0.8 units; the wide limits leave room for a frame
  // more or less.
  EXPECT_GT(gridHeight, 0.5f);
  EXPECT_LT(gridHeight, 1.5f);
  EXPECT_FLOAT_EQ(scanner->scanMatBig->GetFloat("_CutHeight"), -gridHeight);
  EXPECT_TRUE(Scanning(tile));
  driver.RunFrames(14);  // 0.48 s: not yet
  EXPECT_TRUE(Scanning(tile));
  driver.RunFrames(2);  // 0.5 s of scanning (the last frame may round to just under 2)
  EXPECT_FLOAT_EQ(scanner->buildGrid->transform().Position().y, 2.0f);
  EXPECT_FLOAT_EQ(scanner->scanMatBig->GetFloat("_CutHeight"), -2.0f);
  EXPECT_FALSE(Scanning(tile));
  EXPECT_FALSE(Scanning(loose));
  EXPECT_FALSE(scanner->buildGrid->ActiveSelf());
}

TEST_F(ScanEffectTest, EqualStartAndEndShowsTheObjectAtOnce) {
  road->SetActive(false);
  scanner->ScanObject(road, -1.0f, -1.0f, 4.0f, 1.0f, false);
  EXPECT_TRUE(road->ActiveSelf());
  EXPECT_FALSE(Scanning(tile));
  EXPECT_FALSE(scanner->buildGrid->ActiveSelf());
}

TEST_F(ScanEffectTest, DestroyedObjectEndsTheScanWithoutRestoring) {
  scanner->ScanObject(road, 0.0f, -10.0f, 1.0f, 1.0f, false);
  driver.RunFrames(5);
  Destroy(road);
  // These frames let the scan notice the loss before the height is sampled, so the next 20 must
  // leave it unchanged.
  driver.RunFrames(3);
  const float gridHeight = scanner->buildGrid->transform().Position().y;
  driver.RunFrames(20);
  EXPECT_FLOAT_EQ(scanner->buildGrid->transform().Position().y, gridHeight);
  EXPECT_TRUE(scanner->buildGrid->ActiveSelf());  // stays where it was, still shown
  EXPECT_FLOAT_EQ(scanner->scanMatSmall->GetFloat("_CutHeight"), -gridHeight);
}

TEST_F(ScanEffectTest, RigidScanTakesOnlyLoosePiecesAndLeavesTheRoadShown) {
  scanner->ScanObjectRigid(road, 0.0f, -1.0f, 1.0f);
  EXPECT_TRUE(Scanning(loose));
  EXPECT_FALSE(Scanning(tile));
  // One unit at speed 1 takes a second, 50 frames, so 60 leave a margin.
  driver.RunFrames(60);
  EXPECT_FALSE(Scanning(loose));
}

TEST_F(ScanEffectTest, EachScanPlaysItsSoundFromTheStartAtAPitchInTheRange) {
  AudioSource* sound = scanner->gameObject().AddComponent<AudioSource>();
  sound->clip = SynthScanSweep();
  scanner->soundSource = sound;
  scanner->minPitch = 0.8f;
  scanner->maxPitch = 1.25f;
  std::set<float> pitches;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Whole-object and rigid scans alike; a scan started mid-sound starts it again.
    if (i % 2 == 0) {
      scanner->ScanObject(road, 0.0f, -1.0f, 4.0f, 1.0f, true);
    } else {
      scanner->ScanObjectRigid(road, 0.0f, -1.0f, 4.0f);
    }
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->PlaybackTime(), 0.0);
    EXPECT_EQ(sound->Pitch(), scanner->lastPitch);
    EXPECT_GE(sound->Pitch(), 0.8f);
    EXPECT_LE(sound->Pitch(), 1.25f);
    pitches.insert(sound->Pitch());
    // Only 0.06 s of a 0.25 s scan, so the next scan begins while this one is still running.
    driver.RunFrames(3);
  }
  // A random pitch, not one fixed value.
  EXPECT_GE(pitches.size(), 4u);
}

TEST(ScanSweep, RisesInPitchAndStartsAndEndsQuietly) {
  const AudioClipPtr clip = SynthScanSweep(1.2f);
  ASSERT_TRUE(clip);
  EXPECT_NEAR(clip->Length(), 1.2, 0.01);
  const std::vector<float>& s = clip->Samples();
  const std::size_t quarter = s.size() / 4;
  // Upward zero crossings per quarter of the clip: the frequency climbs from start to end.
  const auto crossings = [&](std::size_t from) {
    int n = 0;
    // Starts one past the quarter's first sample because each step looks back at the one before.
    for (std::size_t i = from + 1; i < from + quarter; ++i) n += s[i - 1] < 0.0f && s[i] >= 0.0f;
    return n;
  };
  EXPECT_GT(crossings(quarter), crossings(0));
  EXPECT_GT(crossings(3 * quarter), crossings(quarter) * 2);
  float peak = 0.0f;
  for (const float v : s) peak = std::max(peak, std::fabs(v));
  // The lower limit rules out a nearly silent clip, the upper one samples beyond full scale.
  EXPECT_GT(peak, 0.3f);
  EXPECT_LE(peak, 1.0f);
  // No click at either end.
  EXPECT_LT(std::fabs(s.front()), 0.01f);
  EXPECT_LT(std::fabs(s.back()), 0.01f);
  // The same clip on every build and every call.
  EXPECT_EQ(SynthScanSweep(1.2f)->Samples(), s);
}

}  // namespace
}  // namespace voltrix
