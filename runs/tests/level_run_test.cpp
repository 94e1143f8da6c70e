// A whole run through the level screen's controls: play, a car driven in its own simulation
// scene, stop, and the level screen editable again.
#include "runs/tests/level_screen.h"

namespace voltrix::test {
namespace {

class LevelRun : public LevelScreen {};

TEST_F(LevelRun, PlayDrivesACarInItsOwnSceneAndStopReturnsToEditing) {
  Open();
  Scene* levelScene = runnerObject->GetScene();
  ASSERT_TRUE(builder->trackParent);
  EXPECT_EQ(builder->trackParent->GetScene(), levelScene);
  EXPECT_TRUE(selector->placeHolder);  // the display model stands while editing
  Add(0, 0.4f);  // forward
  Add(3, 0.4f);  // brake
  startButton->Click();
  EXPECT_TRUE(code->runningButtons->ActiveSelf());
  ASSERT_TRUE(RunUntilPlaying());

  // The run's own scene holds the road, the invisible floor and the car; the level scene none.
  Scene* simScene = creator->scene.Get();
  ASSERT_NE(simScene, nullptr);
  EXPECT_EQ(simScene->Name(), "MainPhysicsScene0");
  GameObject* car = code->currentVehicle.Get();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->GetScene(), simScene);
  EXPECT_EQ(builder->trackParent->GetScene(), simScene);
  EXPECT_FALSE(selector->placeHolder);
  EXPECT_EQ(cam->target.Get(), car);
  VehicleController2* controller = code->controller.Get();
  RigidBody* body = controller->thisRigid.Get();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->gameObject().GetScene(), simScene);
  EXPECT_TRUE(body->isKinematic);  // held until its first command
  EXPECT_EQ(code->controller->thisScene.Get(), PhysicsWorld::Of(*simScene));

  driver.RunFrames(1);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_EQ(body->collisionDetectionMode, CollisionDetectionMode::ContinuousDynamic);
  EXPECT_EQ(controller->throttle, 1.0f);
  driver.RunFrames(20);
  EXPECT_EQ(controller->throttle, 0.0f);
  EXPECT_EQ(controller->brake, 1.0f);
  driver.RunFrames(80);
  // Released, the car has dropped onto the road and rests on it.
  EXPECT_NEAR(car->transform().Position().y, 0.5f, 0.05f);
  EXPECT_LT(glm::length(body->Velocity()), 0.05f);
  EXPECT_EQ(code->currentCommandTitle->text, "No Command");
  EXPECT_NEAR(code->timer, 101 * 0.02f, 1e-4f);
  EXPECT_EQ(PhysicsWorld::Of(*simScene)->StepCount(), 101 + 1);  // and the builder's one step

  stopButton->Click();
  EXPECT_FALSE(code->playProgram);
  driver.RunFrames(1);
  EXPECT_FALSE(code->currentVehicle);
  EXPECT_FALSE(creator->scene);
  ASSERT_TRUE(driver.RunUntil([&] { return builder->trackParent && !builder->building; }, 20));
  EXPECT_EQ(builder->trackParent->GetScene(), levelScene);
  EXPECT_FALSE(code->runningButtons->ActiveSelf());
  driver.RunFrames(60);
  EXPECT_TRUE(selector->placeHolder);
  EXPECT_TRUE(code->menuSlide->gameObject().ActiveSelf());
  EXPECT_EQ(code->menuSlide->menu->LocalPosition(), code->menuSlide->startPos);
  EXPECT_TRUE(code->targetArrow->ActiveSelf());
  EXPECT_TRUE(cam->canScroll);
  EXPECT_EQ(Time::TimeScale(), 1.0f);

  // Editing works again, and the next run starts in a new scene.
  Add(1, 0.2f);
  EXPECT_EQ(code->carCode.size(), 3u);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  EXPECT_EQ(creator->scene->Name(), "MainPhysicsScene1");
}

}  // namespace
}  // namespace voltrix::test
