// The opponent's road in a multiplayer race: static parts hidden, moving parts in one material.
#include <string>
#include <vector>

#include "mechanics/multiplayer_road_helper.h"
#include "platform/core/engine.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"

#include <gtest/gtest.h>

namespace voltrix::test {
namespace {

// Builds a small road with parts of each kind and lets a single frame run the helper over it.
// Static, moving, shadow, undrawn and inactive parts hang under one root, which is the helper's
// parent. Setting `update` asks for the pass and the next engine frame carries it out; the tests
// then read the renderers, the active flags and the log.
class OpponentRoad : public ::testing::Test {
 protected:
  OpponentRoad() {
    Log::SetStderr(false);
    Physics::Install(engine);
    paint = Material::Create("lit");
    ghost = Material::Create("transparent", {1, 1, 1, 0.4f});
    root = Drawn("Road", nullptr);
    piece = Drawn("Straight", root);
    shadow = Drawn("Shadow", piece);
    // Same name as the drawn shadow but no renderer, so switching shadows off cannot depend on
    // having one.
    plainShadow = GameObject::Create("Shadow", &piece->transform());
    gate = Drawn("Gate", root);
    gate->AddComponent<RigidBody>()->isKinematic = true;
    bare = GameObject::Create("Empty", &root->transform());
    hidden = Drawn("Hidden", root);
    hidden->SetActive(false);
    helper = GameObject::Create("Helper")->AddComponent<MultiplayerRoadHelper>();
    helper->parent = root;
    helper->rigidMat = ghost;
  }

  // The hook is static, and the lambda a test puts there captures a local by reference, so it must
  // not outlive that test.
  ~OpponentRoad() override { MultiplayerRoadHelper::switchOffGroundShadows = nullptr; }

  GameObject* Drawn(const char* name, GameObject* parent) {
    GameObject* o = GameObject::Create(name, parent ? &parent->transform() : nullptr);
    o->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({1, 1, 1})));
    // Two slots, so that a pass replacing only the first material can be told from one replacing
    // both.
    o->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint, paint});
    return o;
  }

  Engine engine;
  MaterialPtr paint, ghost;
  GameObject *root, *piece, *shadow, *plainShadow, *gate, *bare, *hidden;
  MultiplayerRoadHelper* helper;
};

TEST_F(OpponentRoad, StaticPartsStopDrawingShadowsGoAndMovingPartsTakeTheGhostMaterial) {
  std::vector<std::string> shadowChecks;
  MultiplayerRoadHelper::switchOffGroundShadows = [&](GameObject& part) {
    shadowChecks.push_back(part.name);
    return part.name == "Straight";  // as if it carried a shadow placement
  };
  LogCapture log;
  helper->update = true;
  engine.Frame(1.0f / 60);
  EXPECT_FALSE(helper->update);
  EXPECT_FALSE(root->GetComponent<MeshRenderer>()->Enabled());
  EXPECT_FALSE(piece->GetComponent<MeshRenderer>()->Enabled());
  EXPECT_FALSE(hidden->GetComponent<MeshRenderer>()->Enabled());  // inactive parts too
  EXPECT_FALSE(shadow->ActiveSelf());
  EXPECT_FALSE(plainShadow->ActiveSelf());
  EXPECT_TRUE(shadow->GetComponent<MeshRenderer>()->Enabled());  // deactivated, not hidden
  MeshRenderer* moving = gate->GetComponent<MeshRenderer>();
  EXPECT_TRUE(moving->Enabled());
  EXPECT_EQ(moving->sharedMaterials()[0], ghost);
  EXPECT_EQ(moving->sharedMaterials()[1], paint);
  EXPECT_TRUE(bare->ActiveSelf());
  // Every part is checked for ground shadows and named in the log, the parent first.
  ASSERT_FALSE(shadowChecks.empty());
  EXPECT_EQ(shadowChecks.front(), "Road");
  // Road, Straight, two Shadows, Gate, Empty and Hidden make seven: the root, the inactive part
  // and the shadows are checked as well.
  EXPECT_EQ(shadowChecks.size(), 7u);
  for (const char* name : {"Road", "Straight", "Gate", "Empty", "Hidden"})
    EXPECT_GE(log.Count(LogLevel::Info, name), 1) << name;
  EXPECT_EQ(log.Count(LogLevel::Info, "Shadow placement found"), 1);
}

TEST_F(OpponentRoad, WorksOnceAndOnlyWhenAsked) {
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(piece->GetComponent<MeshRenderer>()->Enabled());  // not asked
  helper->update = true;
  engine.Frame(1.0f / 60);
  ASSERT_FALSE(piece->GetComponent<MeshRenderer>()->Enabled());
  // Switched back on by hand, so that a second pass in the next frame would show by switching it
  // off again.
  piece->GetComponent<MeshRenderer>()->SetEnabled(true);
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(piece->GetComponent<MeshRenderer>()->Enabled());
}

}  // namespace
}  // namespace voltrix::test
