// Destruction targets, exploding objects and exploding cars.
#include <string>
#include <vector>

#include "effects/material_instance_value.h"
#include "mechanics/destruction_target.h"
#include "mechanics/generic_exploder.h"
#include "mechanics/vehicle_exploder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/log.h"
#include "simulation/tests/car_fixture.h"

namespace voltrix::test {
namespace {

/// Counts the contacts its object begins.
class ContactCounter final : public Component {
 public:
  VOLTRIX_COMPONENT(ContactCounter)
  int enters = 0;
  void OnCollisionEnter(const Collision&) override { ++enters; }
};

// Walks the engine's object slots, skipping empty ones, and counts the objects of this name that
// are active together with their parents. A null scene counts in all scenes. Inactive effect
// templates are left out, so the result is the number of effects showing.
int ActiveNamed(const std::string& name, Scene* scene = nullptr) {
  int count = 0;
  for (const auto& slot : Engine::Get().Objects()) {
    const GameObject* o = slot.object.get();
    if (o && o->name == name && o->ActiveInHierarchy() && (!scene || o->GetScene() == scene)) ++count;
  }
  return count;
}

class Destruction : public CarWorld {
 protected:
  Destruction() { Log::SetStderr(false); }

  // Steps one physics world, by default the fixture's own. No engine frame runs here, so a test
  // that needs end-of-frame work calls engine.Frame itself.
  void Steps(int steps, PhysicsWorld* in = nullptr) {
    for (int i = 0; i < steps; ++i) Physics::Simulate(in ? *in : *world, kStep);
  }
};

// --- Destruction targets --------------------------------------------------------------------

struct TargetCase {
  // Tag given to the falling box.
  const char* tag;
  // Whether touching the target with that tag must destroy it.
  bool destroys;
};

class Target : public Destruction, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(Target, GoesOnlyWhenTouchedByItsDestroyTag) {
  GameObject* sparks = GameObject::Create("Sparks");
  sparks->SetActive(false);
  GameObject* target = GameObject::Create("Target");
  target->transform().SetPosition({0, 1, 0});
  BoxCollider* zone = target->AddComponent<BoxCollider>();
  // As a trigger the zone reports the contact without stopping the box. It spans y = 0 to 2 around
  // the target at y = 1.
  zone->isTrigger = true;
  zone->size = {2, 2, 2};
  DestructionTarget* smash = target->AddComponent<DestructionTarget>();
  smash->destroyTag = "Vehicle";
  smash->particles = sparks;
  GameObject* hitter = GameObject::Create("Hitter");
  hitter->tag = GetParam().tag;
  // The box is 0.5 high, so its underside starts at 3.75, clear of the zone's top at 2; the
  // contact therefore begins during the fall.
  hitter->transform().SetPosition({0, 4, 0});
  hitter->AddComponent<RigidBody>();
  hitter->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  Steps(60);  // it falls through the zone
  // Proves that the box went through the whole zone; without this, the cases that expect no
  // destruction could pass because nothing was touched.
  ASSERT_LT(hitter->transform().Position().y, 0.0f);
  EXPECT_EQ(smash->destroyed, GetParam().destroys);
  EXPECT_EQ(target->ActiveSelf(), !GetParam().destroys);
  // The effect object itself is switched on, so the test looks at `sparks` and not for a copy.
  EXPECT_EQ(sparks->ActiveSelf(), GetParam().destroys);
}

INSTANTIATE_TEST_SUITE_P(Tags, Target,
                         ::testing::Values(TargetCase{"Vehicle", true}, TargetCase{"Untagged", false},
                                           TargetCase{"Remains", false}, TargetCase{"Body", false}));

// --- Exploding objects ----------------------------------------------------------------------

// A barrel in a simulation scene of its own, over a floor tagged "Ground".
class Barrel : public Destruction {
 protected:
  Barrel() {
    sim = SceneManager::Create("MainPhysicsScene0");
    simWorld = PhysicsWorld::Of(*sim);
    GameObject* ground = Floor();
    ground->tag = "Ground";
    // The ground has to be in the same scene as the barrel, because each simulation scene has its
    // own physics world.
    SceneManager::MoveToScene(*ground, *sim);

    fireball = GameObject::Create("Fireball");  // the effect's template, in the main scene
    fireball->SetActive(false);
    paintA = Material::Create("lit", {1, 0, 0, 1});
    paintB = Material::Create("lit", {0, 1, 0, 1});
    flame = Material::Create("lit", {1, 0.5f, 0, 1});

    barrel = GameObject::Create("Barrel");
    // All three coordinates differ from zero, so an effect left at the origin would fail the
    // position check.
    barrel->transform().SetPosition({2, 3, 1});
    body = barrel->AddComponent<RigidBody>();
    barrel->AddComponent<BoxCollider>();
    barrel->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({1, 1, 1})));
    // Two slots with different paints show whether the explosion replaces every slot or just the
    // first.
    renderer = barrel->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paintA, paintB});
    lid = GameObject::Create("Lid", &barrel->transform());
    fire = GameObject::Create("Fire", &barrel->transform());
    fire->SetActive(false);
    glow = barrel->AddComponent<MaterialInstanceValue>();
    glow->materialTarget = renderer;
    glow->valueToChange = "_Glow";
    glow->min = 0.0f;
    glow->max = 1.0f;
    glow->changeSpeed = 1.0f;
    // Matches the renderer's two slots, so the glow is expected on both.
    glow->numberOfMats = 2;
    exploder = barrel->AddComponent<GenericExploder>();
    exploder->explosion = fireball;
    exploder->disable = {lid};
    exploder->thisRenderer = renderer;
    exploder->thisRigid = body;
    exploder->flame = flame;
    exploder->explosionRot = {0, 45, 90};
    exploder->matAnim = glow;
    // Moved last, when children and components are attached, so that the whole barrel changes
    // scene together.
    SceneManager::MoveToScene(*barrel, *sim);
  }

  Scene* sim = nullptr;
  PhysicsWorld* simWorld = nullptr;
  GameObject* fireball = nullptr;
  MaterialPtr paintA, paintB, flame;
  GameObject* barrel = nullptr;
  RigidBody* body = nullptr;
  MeshRenderer* renderer = nullptr;
  GameObject* lid = nullptr;
  GameObject* fire = nullptr;
  MaterialInstanceValue* glow = nullptr;
  GenericExploder* exploder = nullptr;
};

TEST_F(Barrel, HittingTheGroundLeavesBurningRemainsAndAnEffectInTheMainScene) {
  SceneManager::SetActive(sim);  // new objects would go to the run's scene
  Steps(60, simWorld);
  SceneManager::SetActive(SceneManager::Main());
  ASSERT_TRUE(exploder->boomed);
  EXPECT_EQ(barrel->tag, "Remains");
  EXPECT_TRUE(body->isKinematic);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared: 1 means the same orientation.
  EXPECT_NEAR(std::abs(glm::dot(barrel->transform().Rotation(), QuatFromEuler({0, 45, 90}))), 1.0f, 1e-5f);
  // Flame in every slot (the glow has made the renderer its own copies of it).
  ASSERT_EQ(renderer->sharedMaterials().size(), 2u);
  for (const MaterialPtr& slot : renderer->sharedMaterials()) {
    EXPECT_NE(slot, paintA);
    EXPECT_NE(slot, paintB);
    // Compared by colour because the slots hold copies of the flame, which are different material
    // objects.
    EXPECT_EQ(slot->Color(), flame->Color());
  }
  EXPECT_FALSE(lid->ActiveSelf());
  EXPECT_FALSE(fire->ActiveSelf());
  // One copy of the effect, where the barrel burns, outside the simulation scene.
  EXPECT_EQ(ActiveNamed("Fireball", SceneManager::Main()), 1);
  EXPECT_EQ(ActiveNamed("Fireball", sim), 0);
  for (const auto& slot : Engine::Get().Objects()) {
    const GameObject* o = slot.object.get();
    if (o && o->name == "Fireball" && o->ActiveSelf()) {
      // The copy must appear at the barrel's position, although it lives in another scene.
      EXPECT_NEAR(glm::distance(o->transform().Position(), barrel->transform().Position()), 0.0f, 1e-5f);
    }
  }
  // Frozen: it stays where it burns.
  const glm::vec3 burning = barrel->transform().Position();
  Steps(30, simWorld);
  EXPECT_EQ(barrel->transform().Position(), burning);
  // The glow heats this barrel's own copies of the flame, never the shared flame.
  for (int frame = 0; frame < 10; ++frame) engine.Frame(kStep);
  EXPECT_GT(renderer->materials()[0]->GetFloat("_Glow"), 0.0f);
  EXPECT_GT(renderer->materials()[1]->GetFloat("_Glow"), 0.0f);
  // The shared flame never receives the value, so other objects using it do not start to glow.
  EXPECT_FALSE(flame->HasFloat("_Glow"));
}

TEST_F(Barrel, OtherContactsDoNothing) {
  GameObject* crate = GameObject::Create("Crate");
  // Stands at the barrel's x and z, so the falling barrel meets this untagged crate before the
  // ground.
  crate->transform().SetPosition({2, 0.5f, 1});
  crate->AddComponent<BoxCollider>();
  SceneManager::MoveToScene(*crate, *sim);
  Steps(60, simWorld);
  EXPECT_FALSE(exploder->boomed);
  EXPECT_EQ(barrel->tag, "Untagged");
  EXPECT_EQ(renderer->sharedMaterials()[0], paintA);
}

TEST_F(Barrel, ExplodesOnceAndASecondGroundContactDoesNothing) {
  // Without this the explosion would freeze the body, and it could never reach the ground a second
  // time.
  exploder->keepRigid = true;
  // Full bounce sends the barrel back up, so that it leaves the ground and begins a new contact.
  barrel->GetComponent<BoxCollider>()->bounce = 1.0f;
  ContactCounter* contacts = barrel->AddComponent<ContactCounter>();
  // One counter serves both loops: the explosion must come within 100 steps, and the second
  // contact before the total reaches 400.
  int step = 0;
  while (!exploder->boomed && step++ < 100) Steps(1, simWorld);
  ASSERT_TRUE(exploder->boomed);
  // Undo what the explosion did, so a second one would show.
  lid->SetActive(true);
  barrel->tag = "Untagged";
  fire->SetActive(false);
  // Taken after the explosion, so a rise above it means a new contact and not the one that set the
  // barrel off.
  const int first = contacts->enters;
  while (contacts->enters == first && step++ < 400) Steps(1, simWorld);
  ASSERT_GT(contacts->enters, first) << "the barrel never came down again";
  EXPECT_TRUE(lid->ActiveSelf());
  EXPECT_EQ(barrel->tag, "Untagged");
  EXPECT_FALSE(fire->ActiveSelf());
  // A direct call must be refused too, not just a second contact.
  exploder->Boom();
  EXPECT_TRUE(lid->ActiveSelf());
}

TEST_F(Barrel, KeepRigidKeepsItMovingAndShowsTheEffectAlreadyOnIt) {
  exploder->keepRigid = true;
  // The effect is now a child of the barrel itself, which selects showing it in place over making
  // a copy.
  exploder->explosion = fire;
  // High enough that the barrel stays in the air for all the steps of this test, so no contact
  // disturbs its speed.
  barrel->transform().SetPosition({2, 10, 1});
  Steps(1, simWorld);
  body->SetVelocity({4, 0, 0});
  const glm::quat rotation = barrel->transform().Rotation();
  exploder->Boom();
  EXPECT_EQ(barrel->tag, "Remains");
  EXPECT_FALSE(body->isKinematic);
  EXPECT_TRUE(fire->ActiveSelf());
  EXPECT_EQ(ActiveNamed("Fire"), 1);  // shown in place, not copied
  EXPECT_EQ(ActiveNamed("Fireball"), 0);
  const float x = barrel->transform().Position().x;
  Steps(10, simWorld);
  // Gravity acts on y alone, so x keeps its speed: 4 units per second over 10 steps of 0.02 s is
  // 0.8 units.
  EXPECT_NEAR(barrel->transform().Position().x - x, 4.0f * 10 * kStep, 1e-3f);
  // The set explosion rotation of 45 and 90 degrees must not be applied to a barrel that keeps
  // moving.
  EXPECT_NEAR(std::abs(glm::dot(barrel->transform().Rotation(), rotation)), 1.0f, 1e-5f);
  for (const MaterialPtr& slot : renderer->sharedMaterials()) EXPECT_EQ(slot->Color(), flame->Color());
}

// --- Exploding cars -------------------------------------------------------------------------

class ExplodingCar : public Destruction {
 protected:
  ExplodingCar() {
    ground = Floor();
    ground->tag = "Ground";
    black = Material::Create("lit", {0.05f, 0.05f, 0.05f, 1});
  }

  /// A car with an exploder, its effect and ash under it, and a loose spoiler in its model.
  void Build(glm::vec3 position) {
    car = Car(position);
    // A value the wreck's new body is later compared with, to show that it takes over the car's
    // mass.
    car->thisRigid->mass = 1200.0f;
    // The template is changed before the vehicle is built, so the model made from it has the
    // painted shell and the spoiler.
    GameObject* model = car->vehicles[0].modelTemplate.Get();
    GameObject* shell = &model->transform().Find("BodyShell")->gameObject();
    shell->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{Material::Create("lit")});
    GameObject* spoiler = GameObject::Create("Spoiler", &model->transform());
    // Kinematic while it is on the car, so that gravity does not pull it off before the explosion.
    spoiler->AddComponent<RigidBody>()->isKinematic = true;
    GameObject* carObject = &car->gameObject();
    explosion = GameObject::Create("Explosion", &carObject->transform());
    explosion->SetActive(false);
    ash = GameObject::Create("Ash", &carObject->transform());
    exploder = carObject->AddComponent<VehicleExploder>();
    exploder->controller = car;
    exploder->explosion = explosion;
    exploder->ash = &ash->transform();
    exploder->black = black;
    // Comes last: it builds the car from the template as prepared above.
    car->SpawnVehicle();
  }

  GameObject* ground = nullptr;
  MaterialPtr black;
  VehicleController2* car = nullptr;
  GameObject* explosion = nullptr;
  GameObject* ash = nullptr;
  VehicleExploder* exploder = nullptr;
};

struct WreckCase {
  glm::vec3 carVelocity;
};

class WreckSpeed : public ExplodingCar, public ::testing::WithParamInterface<WreckCase> {};

TEST_P(WreckSpeed, TheWreckFliesOffAtTwiceTheCarsVelocity) {
  // Far above the floor, so no ground contact sets off the explosion before the direct call below.
  Build({0, 20, 0});
  Steps(1);
  car->thisRigid->SetVelocity(GetParam().carVelocity);
  exploder->Boom();
  ASSERT_TRUE(exploder->body);
  RigidBody* wreck = exploder->body->GetComponent<RigidBody>();
  ASSERT_NE(wreck, nullptr);
  // For a car moving at (3, -4, 0) the wreck must start at (6, -8, 0); a standing car gives a
  // wreck at rest.
  const glm::vec3 expected = 2.0f * GetParam().carVelocity;
  EXPECT_NEAR(glm::distance(wreck->Velocity(), expected), 0.0f, 1e-4f);
  Steps(1);  // in the air: only gravity changes it
  const glm::vec3 after = wreck->Velocity();
  EXPECT_NEAR(after.x, expected.x, 1e-3f);
  EXPECT_NEAR(after.z, expected.z, 1e-3f);
  // One step of gravity takes off 9.81 * 0.02, about 0.196, so a start of -8 becomes about -8.196.
  EXPECT_NEAR(after.y, expected.y - 9.81f * kStep, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Velocities, WreckSpeed,
                         ::testing::Values(WreckCase{{0, 0, 5}}, WreckCase{{3, -4, 0}},
                                           WreckCase{{0, 0, 0}}));

TEST_F(ExplodingCar, TouchingTheGroundBlowsTheCarIntoALooseWreck) {
  Build({0, 3, 0});
  // The model and collision part are noted before the explosion, which takes them apart; the
  // checks below need the original objects.
  GameObject* model = car->currentVehicle.Get();
  GameObject* col = car->currentCol.Get();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(col, nullptr);
  GameObject* spoiler = &model->transform().Find("Spoiler")->gameObject();
  // No wheel step: the car falls onto its collision part.
  int step = 0;
  while (!exploder->boomed && step++ < 120) Steps(1);
  ASSERT_TRUE(exploder->boomed);
  EXPECT_FALSE(car->Enabled());
  // The old car body is frozen, so it no longer moves in the time before its removal.
  EXPECT_TRUE(car->thisRigid->isKinematic);
  GameObject* wreck = exploder->body.Get();
  ASSERT_NE(wreck, nullptr);
  EXPECT_EQ(wreck->name, "BodyShell");
  // The shell becomes the wreck under the effect object, and carries the ash and the collision
  // part. The spoiler goes directly under the effect.
  EXPECT_EQ(wreck->transform().Parent(), &explosion->transform());
  EXPECT_EQ(ash->transform().Parent(), &wreck->transform());
  EXPECT_EQ(col->transform().Parent(), &wreck->transform());
  EXPECT_EQ(spoiler->transform().Parent(), &explosion->transform());
  EXPECT_TRUE(explosion->ActiveSelf());
  // The effect must leave the car's hierarchy, or it and the wreck below it would be destroyed
  // together with the car.
  EXPECT_EQ(explosion->transform().Parent(), nullptr);
  EXPECT_EQ(explosion->GetScene(), car->gameObject().GetScene());
  EXPECT_FALSE(model->ActiveSelf());
  MeshRenderer* paint = wreck->GetComponent<MeshRenderer>();
  ASSERT_NE(paint, nullptr);
  // The shell had a single material, yet the wreck is expected to have exactly two slots, both
  // black.
  EXPECT_EQ(paint->sharedMaterials(), (std::vector<MaterialPtr>{black, black}));
  RigidBody* loose = wreck->GetComponent<RigidBody>();
  ASSERT_NE(loose, nullptr);
  // One unit below the wreck's origin.
  EXPECT_EQ(loose->CenterOfMass(), glm::vec3(0, -1, 0));
  EXPECT_EQ(loose->mass, 1200.0f);
  // Only marked so far: the car can still be read by the checks above, and goes at the end of the
  // frame.
  EXPECT_TRUE(car->gameObject().IsBeingDestroyed());
  // The end of the frame takes the car and its controller; the wreck stays and lands on its
  // collision part.
  Handle<VehicleController2> controller(car);
  engine.Frame(kStep);
  // The handle turns empty once its controller is destroyed, which makes this check possible
  // without touching a dead object.
  EXPECT_FALSE(controller);
  Steps(150);
  EXPECT_FALSE(loose->isKinematic);
  // The collision part now under the wreck holds it up; without it the shell would fall through
  // the floor.
  EXPECT_GT(wreck->transform().Position().y, -0.5f);
  EXPECT_LT(glm::length(loose->Velocity()), 0.5f);
  // A second contact with the ground does nothing more.
  EXPECT_EQ(wreck->GetComponents<RigidBody>().size(), 1u);
}

TEST_F(ExplodingCar, OtherContactsLeaveTheCarWhole) {
  // The floor stays solid and loses just its tag, so the same fall makes a contact that must not
  // count.
  ground->tag = "Untagged";
  Build({0, 3, 0});
  // As many steps as the explosion test allows for its fall from the same height, so the car has
  // time to land.
  Steps(120);
  EXPECT_FALSE(exploder->boomed);
  EXPECT_TRUE(car->Enabled());
  EXPECT_FALSE(explosion->ActiveSelf());
}

TEST_F(ExplodingCar, BoomIsOnce) {
  Build({0, 20, 0});
  exploder->Boom();
  GameObject* wreck = exploder->body.Get();
  ASSERT_NE(wreck, nullptr);
  // Put the effect back under the car: a second explosion would move it again.
  explosion->transform().SetParent(&car->transform(), true);
  // No frame has run since the first explosion, so the car and its exploder still exist and can be
  // called again.
  exploder->Boom();
  EXPECT_EQ(explosion->transform().Parent(), &car->transform());
  // A repeated explosion must not give the wreck a second body either.
  EXPECT_EQ(wreck->GetComponents<RigidBody>().size(), 1u);
}

}  // namespace
}  // namespace voltrix::test
