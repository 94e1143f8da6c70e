// The player's car blowing up during a run in a level screen: it is no longer driven, its wreck
// stays in the run's scene, and stopping the run cleans up.
#include "mechanics/vehicle_exploder.h"
#include "platform/render/mesh_renderer.h"
#include "runs/tests/level_screen.h"

namespace voltrix::test {
namespace {

class ExplodingRun : public LevelScreen {
 protected:
  ExplodingRun() {
    // Beside the road: released, the car falls onto the floor.
    templateCar->transform().SetPosition({12, 1.5f, 0});
    GameObject* explosion = Make("Explosion", &templateCar->transform());
    explosion->SetActive(false);
    GameObject* ash = Make("Ash", &templateCar->transform());
    VehicleExploder* exploder = templateCar->AddComponent<VehicleExploder>();
    exploder->controller = templateCar->GetComponent<VehicleController2>();
    exploder->explosion = explosion;
    exploder->ash = &ash->transform();
    exploder->black = Material::Create("lit", {0, 0, 0, 1});
    // The model's body is drawn, so the wreck can be burnt black.
    GameObject* model = templateCar->GetComponent<VehicleController2>()->vehicles[0].modelTemplate.Get();
    model->transform().Find("Body")->gameObject().AddComponent<MeshRenderer>();
  }
};

TEST_F(ExplodingRun, TheCarBlownUpByTheFloorIsNoLongerDrivenAndItsWreckStaysInTheRun) {
  Open();
  Add(0, 5.0f);
  startButton->Click();
  ASSERT_TRUE(RunUntilPlaying());
  Scene* run = code->simScene.Get();
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(code->controller);
  ASSERT_TRUE(driver.RunUntil([&] { return !code->controller; }, 150)) << "the car never exploded";
  EXPECT_FALSE(code->currentVehicle);
  // The run goes on without a car: the world is still stepped.
  const float timer = code->timer;
  driver.RunFrames(10);
  EXPECT_GT(code->timer, timer);
  GameObject* wreck = nullptr;
  for (GameObject* root : run->RootObjects())
    if (root->name == "Explosion") wreck = &root->transform().Find("Body")->gameObject();
  ASSERT_NE(wreck, nullptr);
  ASSERT_NE(wreck->GetComponent<RigidBody>(), nullptr);
  EXPECT_GT(wreck->transform().Position().y, -6.0f);  // it lies on the floor at -5
  // Stopping the run takes the run's scene, the wreck with it.
  Handle<GameObject> remains(wreck);
  stopButton->Click();
  driver.RunFrames(3);
  EXPECT_FALSE(remains);
  EXPECT_FALSE(code->playProgram);
}

}  // namespace
}  // namespace voltrix::test
