/*
 * Runs the scene creator in a live engine to check that simulation scenes are counted, replaced
 * and removed without disturbing one another. The fixture loads a main scene, and the tests
 * advance frames by hand, because an unload finishes only once a frame has run. One test follows
 * names and handles across that delay; the other places a box in each of two worlds and steps a
 * single world, so a shared clock or a contact would show.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "simulation/scene_creator.h"

namespace voltrix {
namespace {

class SceneCreatorTest : public ::testing::Test {
 protected:
  SceneCreatorTest() {
    Physics::Install(engine);
    SceneManager::Register("Level", [](Scene&) {});
    SceneManager::LoadMain("Level");
    creator = GameObject::Create("SceneCreator")->AddComponent<SceneCreator>();
  }
  Engine engine;
  // Built from `engine`, so it must stay declared after it: members are constructed in declaration
  // order.
  HeadlessDriver driver{engine, 50.0f};
  SceneCreator* creator = nullptr;
};

TEST_F(SceneCreatorTest, NamesEndInTheRunCountEvenWhileTheLastIsUnloading) {
  const std::size_t before = SceneManager::Loaded().size();
  creator->RemoveOldScene();  // nothing yet: no effect
  driver.RunFrames(1);
  EXPECT_EQ(SceneManager::Loaded().size(), before);
  EXPECT_EQ(SceneManager::Main()->Name(), "Level");
  creator->CreatePhysicsScene();
  Scene* first = creator->scene.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "MainPhysicsScene0");
  EXPECT_EQ(creator->physicsScene.Get(), PhysicsWorld::Of(*first));
  EXPECT_NE(creator->physicsScene.Get(), nullptr);

  creator->RemoveOldScene();
  creator->CreatePhysicsScene();
  EXPECT_TRUE(first->IsUnloading());  // still there until the end of the frame
  EXPECT_EQ(creator->scene->Name(), "MainPhysicsScene1");
  EXPECT_EQ(creator->sceneCount, 2);
  EXPECT_NE(creator->physicsScene.Get(), PhysicsWorld::Of(*first));
  driver.RunFrames(1);
  EXPECT_EQ(SceneManager::ByName("MainPhysicsScene0"), nullptr);
  EXPECT_EQ(SceneManager::ByName("MainPhysicsScene1"), creator->scene.Get());
  creator->RemoveOldScene();
  driver.RunFrames(1);
  EXPECT_FALSE(creator->scene);
  EXPECT_FALSE(creator->physicsScene);
  creator->RemoveOldScene();  // already gone: no effect
  creator->CreatePhysicsScene();
  // Removal does not lower the count, so after two creations the next name ends in 2.
  EXPECT_EQ(creator->scene->Name(), "MainPhysicsScene2");
}

TEST_F(SceneCreatorTest, WorldsStandStillUntilSteppedAndNeverMeet) {
  Physics::SetAutoSimulation(false);
  GameObject* mainBox = GameObject::Create("MainBox");
  mainBox->AddComponent<BoxCollider>();
  mainBox->AddComponent<RigidBody>();
  creator->CreatePhysicsScene();
  GameObject* simBox = GameObject::Create("SimBox");
  simBox->AddComponent<BoxCollider>();
  simBox->AddComponent<RigidBody>();
  SceneManager::MoveToScene(*simBox, *creator->scene);
  driver.RunFrames(25);
  EXPECT_EQ(mainBox->transform().Position(), glm::vec3(0.0f));
  EXPECT_EQ(simBox->transform().Position(), glm::vec3(0.0f));  // same place, other world
  for (int i = 0; i < 25; ++i) Physics::Simulate(*creator->physicsScene.Get(), 0.02f);
  // 25 steps of 0.02 make half a second, in which free fall covers about 1.2 units, well past this
  // bound.
  EXPECT_LT(simBox->transform().Position().y, -0.5f);
  EXPECT_EQ(mainBox->transform().Position(), glm::vec3(0.0f));
  Physics::SetAutoSimulation(true);
}

}  // namespace
}  // namespace voltrix
