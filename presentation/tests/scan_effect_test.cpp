/*
 * Runs scans over a small road frame by frame and follows them from outside. A scan swaps the
 * parts' materials for a scanning one, moves the grid and writes the opposite of the grid's height
 * as the cut height, then gives the parts their own materials back. The tests check that these
 * stay in step while it runs, and what is left when it ends, is skipped or loses its object.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "presentation/scan_effect.h"

namespace voltrix {
namespace {

class ScanEffectTest : public ::testing::Test {
 protected:
  ScanEffectTest() {
    // Physics is installed before the crate below is given its rigid body.
    Physics::Install(engine);
    scanner = GameObject::Create("Scanner")->AddComponent<ScanEffect>();
    // Two separate materials let a test tell which one a scan used: the last argument of
    // ScanObject picks the big one when true and the small one when false.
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
  MeshRenderer* Part(const char* name, GameObject* parent) {
    GameObject* o = GameObject::Create(name, &parent->transform());
    // Both slots hold the same material, so a scan has to replace and restore more than the first
    // one.
    return o->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{own, own});
  }
  // The parts share `own`, so any other material in the first slot means a scan holds the part.
  bool Scanning(MeshRenderer* r) const { return r->sharedMaterials().front() != own; }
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
  // 0.2 s at speed 4 is a height of about 0.8. The wide bounds allow for a frame more or less.
  EXPECT_GT(gridHeight, 0.5f);
  EXPECT_LT(gridHeight, 1.5f);
  EXPECT_FLOAT_EQ(scanner->scanMatBig->GetFloat("_CutHeight"), -gridHeight);
  EXPECT_TRUE(Scanning(tile));
  // 24 frames at 4 units a second reach 1.92 of the 2 units.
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
  // Hidden first, so that it must be ScanObject that shows it.
  road->SetActive(false);
  scanner->ScanObject(road, -1.0f, -1.0f, 4.0f, 1.0f, false);
  EXPECT_TRUE(road->ActiveSelf());
  EXPECT_FALSE(Scanning(tile));
  EXPECT_FALSE(scanner->buildGrid->ActiveSelf());
}

TEST_F(ScanEffectTest, DestroyedObjectEndsTheScanWithoutRestoring) {
  // 10 units at speed 1 would take 10 s, so the road is destroyed long before the scan could
  // finish.
  scanner->ScanObject(road, 0.0f, -10.0f, 1.0f, 1.0f, false);
  driver.RunFrames(5);
  Destroy(road);
  driver.RunFrames(3);
  const float gridHeight = scanner->buildGrid->transform().Position().y;
  // A scan still running would raise the grid by 0.4 in these 20 frames.
  driver.RunFrames(20);
  EXPECT_FLOAT_EQ(scanner->buildGrid->transform().Position().y, gridHeight);
  EXPECT_TRUE(scanner->buildGrid->ActiveSelf());  // stays where it was, still shown
  EXPECT_FLOAT_EQ(scanner->scanMatSmall->GetFloat("_CutHeight"), -gridHeight);
}

TEST_F(ScanEffectTest, RigidScanTakesOnlyLoosePiecesAndLeavesTheRoadShown) {
  scanner->ScanObjectRigid(road, 0.0f, -1.0f, 1.0f);
  EXPECT_TRUE(Scanning(loose));
  EXPECT_FALSE(Scanning(tile));
  // One unit at speed 1 takes 50 frames, and ten more leave a margin.
  driver.RunFrames(60);
  EXPECT_FALSE(Scanning(loose));
}

}  // namespace
}  // namespace voltrix
