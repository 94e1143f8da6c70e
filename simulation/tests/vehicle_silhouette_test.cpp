// The silhouette a car shows through scenery, and the engine note each vehicle spawns with.
#include <optional>
#include <set>

#include "content/program_content.h"
#include "content/vehicle_content.h"
#include "platform/core/headless.h"
#include "platform/core/maths.h"
#include "platform/render/camera.h"
#include "platform/util/log.h"
#include "effects/collision_sounds.h"
#include "simulation/tests/car_fixture.h"
#include "simulation/vehicle_models.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix::test {
namespace {

// Spawns cars and runs frames to check two results: the silhouette shown when scenery blocks the
// camera, and the engine and crash sounds. The first fixture dresses a simple car with a drawn
// body, a camera and, on request, the material setter; the second loads the real catalogue and
// spawns copies of its template. In both, settings go in before SpawnVehicle, which makes the
// silhouette and connects the sounds, and frames must run afterwards before visibility or pitch
// can be judged.
class Silhouette : public CarWorld {
 protected:
  // A car whose body is drawn (a shell with a spoiler below it), seen by a main camera 10 units
  // behind it and 3 up, looking down at it.
  VehicleController2* DrawnCar(bool withSetter) {
    VehicleController2* car = Car();
    // The parts are added to the model template, not to a spawned body, so they have to be in
    // place before SpawnVehicle copies it.
    Transform& model = car->vehicles[0].modelTemplate->transform();
    GameObject& body = model.Find("BodyShell")->gameObject();
    // Two different materials, so a silhouette that replaced just the first slot would be noticed.
    body.AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint, glass});
    GameObject* spoiler = GameObject::Create("Spoiler", &body.transform());
    spoiler->AddComponent<MeshFilter>(body.GetComponent<MeshFilter>()->SharedMesh());
    spoiler->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint});
    // The setter decides whether there is a silhouette at all: without it the spawn makes no copy
    // and looks up no camera.
    if (withSetter) car->materialSetter = car->gameObject().AddComponent<SetAllMaterials>();
    car->silhouetteMat = ghost;
    // All bits set except bit 8: the check sees layer 0, where ordinary scenery stands, and
    // ignores layer 8.
    car->camVisibleMask = ~(1 << 8);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    // The pitch aims the camera at the origin: 3 up over 10 back is atan(0.3), about 16.7 degrees,
    // and its sine gives the forward y of -0.287 expected below.
    cam->transform().SetPositionAndRotation({0, 3, -10}, QuatFromEuler({16.7f, 0, 0}));
    EXPECT_NEAR(cam->transform().Forward().y, -0.287f, 0.01f) << "looks down at the car";
    // As a runner's copy of the template: inactive until it spawns.
    car->gameObject().SetActive(false);
    return car;
  }
  // A wall between the car and the camera.
  GameObject* Wall() {
    GameObject* wall = GameObject::Create("Wall");
    // The sight line from the camera at height 3, z -10 to the origin passes z -4 at height 1.2,
    // well inside a wall centred at height 1 and 4 tall.
    wall->transform().SetPosition({0, 1, -4});
    wall->AddComponent<BoxCollider>()->size = {6, 4, 0.5f};
    return wall;
  }

  MaterialPtr paint = Material::Create("lit", {0.8f, 0.1f, 0.1f, 1});
  MaterialPtr glass = Material::Create("transparent", {0.3f, 0.4f, 0.6f, 0.5f});
  MaterialPtr ghost = Material::Create("silhouette", {0.3f, 0.8f, 1, 0.5f});
  HeadlessDriver driver{engine, 50.0f};
};

TEST_F(Silhouette, SpawnCopiesTheBodyInTheSilhouetteMaterialAndHidesIt) {
  VehicleController2* car = DrawnCar(true);
  car->SpawnVehicle();
  GameObject* copy = car->silhouette.Get();
  ASSERT_NE(copy, nullptr);
  Transform* body = car->currentVehicle->transform().Find("BodyShell");
  ASSERT_NE(body, nullptr);
  // The copy sits under the same parent as the real body, so a search by name must still arrive at
  // the real one.
  EXPECT_NE(copy, &body->gameObject());
  EXPECT_EQ(copy->transform().Parent(), body->Parent());
  EXPECT_EQ(copy->transform().Position(), body->Position());
  EXPECT_EQ(copy->tag, "Untagged");
  EXPECT_FALSE(copy->ActiveSelf());
  // Switched on first because the search below is not asked to include inactive objects, and the
  // copy starts hidden.
  copy->SetActive(true);
  const auto renderers = copy->GetComponentsInChildren<MeshRenderer>();
  ASSERT_EQ(renderers.size(), 2u);  // the spoiler came with it
  for (MeshRenderer* r : renderers)
    for (const MaterialPtr& m : r->sharedMaterials()) EXPECT_EQ(m, ghost);
  // The real body keeps its paint.
  EXPECT_EQ(body->gameObject().GetComponent<MeshRenderer>()->sharedMaterials(),
            (std::vector<MaterialPtr>{paint, glass}));
  EXPECT_NE(car->camera.Get(), nullptr);
}

TEST_F(Silhouette, WithoutAMaterialSetterThereIsNoSilhouetteAndNoCheck) {
  VehicleController2* car = DrawnCar(false);
  car->SpawnVehicle();
  EXPECT_EQ(car->silhouette.Get(), nullptr);
  EXPECT_EQ(car->camera.Get(), nullptr);
  // Passing true counts inactive renderers as well, so a hidden silhouette copy would raise the
  // number above two.
  EXPECT_EQ(car->currentVehicle->GetComponentsInChildren<MeshRenderer>(true).size(), 2u)
      << "only the body and its spoiler";
}

TEST_F(Silhouette, ShownOnlyWhileSceneryHidesTheCarFromTheCamera) {
  Floor();
  VehicleController2* car = DrawnCar(true);
  car->SpawnVehicle();
  driver.RunFrames(3);
  EXPECT_FALSE(car->silhouette->ActiveSelf()) << "in plain view";
  GameObject* wall = Wall();
  driver.RunFrames(3);
  EXPECT_TRUE(car->silhouette->ActiveSelf()) << "behind the wall";
  wall->SetActive(false);
  driver.RunFrames(3);
  EXPECT_FALSE(car->silhouette->ActiveSelf()) << "the wall is gone";
}

// The check looks from the middle of the body to the camera itself: not from the car's origin,
// which sits on the road and dips below its surface on the springs, and not past the camera.
TEST_F(Silhouette, OnlySceneryBetweenTheBodyAndTheCameraHidesTheCar) {
  // The first case puts the road between the origin and the camera but below the middle of the
  // body, so a ray from the origin would wrongly report a hidden car. In the last, the sight line
  // carried on past the camera reaches z -14 at height 4.2, inside the wall there, so a ray that
  // ran too far would hit it.
  const struct {
    const char* what;
    float roadAboveOrigin;
    std::optional<glm::vec3> wallAt;
    bool hidden;
  } cases[] = {
      {"on its springs, the origin 5 cm under the road", 0.05f, std::nullopt, false},
      {"on its springs, behind a wall", 0.05f, glm::vec3(0, 1, -4), true},
      {"a wall behind the camera", 0.0f, glm::vec3(0, 4, -14), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* road = Floor({0, c.roadAboveOrigin, 0});
    GameObject* wall = nullptr;
    if (c.wallAt) {
      wall = Wall();
      wall->transform().SetPosition(*c.wallAt);
    }
    VehicleController2* car = DrawnCar(true);
    car->SpawnVehicle();
    driver.RunFrames(3);
    // Needed before the comparison, since a missing silhouette must not pass for a hidden one.
    ASSERT_NE(car->silhouette.Get(), nullptr);
    EXPECT_EQ(car->silhouette->ActiveSelf(), c.hidden);
    // The camera goes too, because DrawnCar makes a new one for each case and a leftover would
    // compete for the main camera. The frame that follows lets the removals finish before the next
    // case builds its road.
    for (GameObject* o : {road, wall, &car->gameObject(), Camera::Main() ? &Camera::Main()->gameObject() : nullptr})
      if (o) Destroy(o);
    driver.RunFrames(1);
  }
}

TEST_F(Silhouette, TheCheckCanBeSwitchedOff) {
  VehicleController2* car = DrawnCar(true);
  // Turns off the check but not the copy: the silhouette must exist and stay hidden even with a
  // wall in the way.
  car->checkCam = false;
  car->SpawnVehicle();
  Wall();
  driver.RunFrames(3);
  ASSERT_NE(car->silhouette.Get(), nullptr);
  EXPECT_FALSE(car->silhouette->ActiveSelf());
}

// The template built from the shipped catalogue, spawned as every vehicle in turn.
class SpawnedSound : public CarWorld {
 protected:
  SpawnedSound() {
    const VehicleContentRead read = LoadVehicleContent(ContentFolder() / "vehicles.json");
    EXPECT_TRUE(read.content) << read.error;
    if (read.content) content = *read.content;
  }
  VehicleContent content;
};

TEST_F(SpawnedSound, EachVehicleSpawnsWithItsOwnEngineNoteAndPitches) {
  // Starts capturing before the template is built, so a warning raised during the build or a later
  // spawn is counted at the end.
  LogCapture log;
  GameObject* base = BuildVehicleTemplate(content);
  std::set<std::string> names;
  std::set<std::vector<float>> notes;
  HeadlessDriver driver(engine, 50.0f);
  for (std::size_t i = 0; i < content.vehicles.size(); ++i) {
    const VehicleEntryContent& entry = content.vehicles[i];
    base->GetComponent<VehicleController2>()->selectedVehicle = static_cast<int>(i);
    GameObject* copy = Instantiate(*base, glm::vec3(20.0f * i, 0, 0), glm::quat(1, 0, 0, 0));
    auto* car = copy->GetComponent<VehicleController2>();
    car->SpawnVehicle();
    EngineSounds* sounds = car->engineSounds.Get();
    AudioSource* source = car->engineSource.Get();
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(source, nullptr);
    // A copy whose handle still pointed at the template's sounds would play through the wrong car,
    // so the owner is compared, not just the pitches.
    EXPECT_EQ(sounds->gameObject().GetComponent<VehicleController2>(), car) << "the copy's own";
    EXPECT_EQ(sounds->minPitch, entry.minPitch) << entry.name;
    EXPECT_EQ(sounds->maxPitch, entry.maxPitch) << entry.name;
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip->Name(), entry.engineSound);
    names.insert(entry.engineSound);
    // The samples themselves are collected as well as the names: two names that produced the same
    // sound would leave this set smaller than the catalogue.
    notes.insert(source->clip->Samples());
    driver.RunFrames(1);  // the engine starts at rest: the entry's idle pitch
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->Pitch(), entry.minPitch) << entry.name;
    // The span above idle. At minimum 0.5 and maximum 1.7 it is 1.2, and with the engine at rest
    // none of it is added to the pitch.
    EXPECT_FLOAT_EQ(sounds->pitchDiff, entry.maxPitch - entry.minPitch);
    Destroy(copy);
    driver.RunFrames(1);
  }
  EXPECT_EQ(names.size(), content.vehicles.size()) << "every vehicle names a note of its own";
  EXPECT_EQ(notes.size(), content.vehicles.size()) << "and each sounds different";
  EXPECT_EQ(log.Count(LogLevel::Warning, "engine sound"), 0) << "every name is a known voice";
}

// A scripted car's collision part stands on the default layer, which the hidden-car check sees:
// the car in plain view must still not count as hidden by its own hull.
TEST_F(SpawnedSound, ACarWhoseHullTheCheckSeesIsNotHiddenByItself) {
  Floor();
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform().SetPositionAndRotation({0, 3, -10}, QuatFromEuler({16.7f, 0, 0}));
  GameObject* base = BuildVehicleTemplate(content);
  HeadlessDriver driver(engine, 50.0f);
  for (std::size_t i = 0; i < content.vehicles.size(); ++i) {
    base->GetComponent<VehicleController2>()->selectedVehicle = static_cast<int>(i);
    GameObject* copy = Instantiate(*base, glm::vec3(0, 0.5f, 0), glm::quat(1, 0, 0, 0));
    auto* car = copy->GetComponent<VehicleController2>();
    car->SpawnVehicle();
    GameObject* hull = car->currentCol.Get();
    ASSERT_NE(hull, nullptr);
    // Overrides the vehicle layer given by the template, which would otherwise keep the hull out
    // of the check and let the test pass without proving anything.
    hull->SetLayer(0);
    ASSERT_TRUE((car->camVisibleMask >> hull->Layer()) & 1) << "the check sees the hull's layer";
    // At 50 frames a second this is 0.6 seconds, so the check is repeated over many frames before
    // the result is read.
    driver.RunFrames(30);
    ASSERT_NE(car->silhouette.Get(), nullptr) << content.vehicles[i].name;
    EXPECT_FALSE(car->silhouette->ActiveSelf()) << content.vehicles[i].name << " in plain view";
    Destroy(copy);
    driver.RunFrames(1);
  }
}

TEST_F(SpawnedSound, ADrivenCarIsHeardRevvingAndHittingAWall) {
  Floor();
  GameObject* wall = GameObject::Create("Wall");
  wall->transform().SetPosition({0, 1, 14});
  wall->AddComponent<BoxCollider>()->size = {10, 2, 1};
  GameObject* copy = Instantiate(*BuildVehicleTemplate(content), glm::vec3(0, 0.6f, 0),
                                 glm::quat(1, 0, 0, 0));
  auto* car = copy->GetComponent<VehicleController2>();
  car->SpawnVehicle();
  // The spawned copy is still kinematic; without this neither the springs nor the throttle would
  // move it.
  car->thisRigid->isKinematic = false;
  auto* hits = copy->GetComponent<CollisionSounds>();
  ASSERT_NE(hits, nullptr);
  AudioSource* hitSource = hits->collisionSource.Get();
  // One frame lasts exactly one physics step, so the lambda below advances the controller and the
  // engine loop at the same pace.
  HeadlessDriver driver(engine, 1.0f / kStep);
  auto run = [&](float seconds) {
    // The cast drops any fraction, so a time that is not a whole number of steps runs slightly
    // short.
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
      Step(*car);
      driver.RunFrames(1);
    }
  };
  run(1.0f);  // settles on its springs
  EXPECT_LT(car->engineSounds->rpm, 0.01f);
  EXPECT_NEAR(car->engineSource->Pitch(), content.vehicles[0].minPitch, 0.01f);
  EXPECT_EQ(hitSource->LastOneShot(), nullptr) << "resting on its wheels makes no knock";
  car->throttle = 1.0f;
  run(1.0f);
  EXPECT_GT(car->engineSounds->rpm, 0.6f);
  EXPECT_GT(car->engineSource->Pitch(), content.vehicles[0].minPitch + 0.5f);
  run(3.0f);  // into the wall
  // The wall's near face is at z 13.5. Passing 8 shows that the car really drove towards it, so
  // the sound below is not explained by a car stuck at the start.
  EXPECT_GT(car->thisRigid->Position().z, 8.0f);
  EXPECT_NE(hitSource->LastOneShot(), nullptr) << "the crash is heard";
}

TEST_F(SpawnedSound, AnUnknownEngineNameStillSoundsAndIsReportedOnce) {
  LogCapture log;
  AudioClipPtr a = EngineClip("engine_from_a_typo");
  AudioClipPtr b = EngineClip("engine_from_a_typo");
  ASSERT_NE(a, nullptr);
  // Compares pointers: the second request must return the clip made by the first, and that reuse
  // goes with the single warning expected for two calls.
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a->Samples().empty());
  EXPECT_EQ(log.Count(LogLevel::Warning, "engine_from_a_typo"), 1);
}

}  // namespace
}  // namespace voltrix::test
