// Copies of road pieces and cars: every reference a component holds to a part of its own
// template points at the copy's part, and references outside the template are kept.
#include "effects/material_instance_value.h"
#include "mechanics/destruction_target.h"
#include "mechanics/elevator.h"
#include "mechanics/enemy_vehicle_spawner.h"
#include "mechanics/generic_exploder.h"
#include "mechanics/joint_to_parent.h"
#include "mechanics/multiplayer_road_helper.h"
#include "mechanics/standalone_car_code.h"
#include "mechanics/standalone_program.h"
#include "mechanics/vehicle_exploder.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/joint.h"
#include "platform/render/mesh_renderer.h"
#include "simulation/tests/car_fixture.h"

namespace voltrix::test {
namespace {

// Checks that copying an inactive template redirects references to its own parts to the copy's
// parts, while references to anything outside it stay as they were. The constructor builds the
// template, a root with the children Part and Effect, plus a separate object outside it. Each test
// hangs components on these, links them, copies the root once and then compares field by field.
// Same finds the copy's counterpart of a template component, so expected values come from the
// copy's own hierarchy and not from the template.
class Copies : public CarWorld {
 protected:
  Copies() {
    piece = GameObject::Create("Piece");
    piece->SetActive(false);  // a catalogue template: nothing starts
    part = GameObject::Create("Part", &piece->transform());
    effect = GameObject::Create("Effect", &piece->transform());
    body = part->AddComponent<RigidBody>();
    box = part->AddComponent<BoxCollider>();
    renderer = part->AddComponent<MeshRenderer>();
    // It has no parent, so it is not in the hierarchy being copied; a reference to it must come
    // through unchanged.
    outside = GameObject::Create("Outside");
  }

  /// The part of `copy` at the same place as `original` in the template.
  template <class T>
  T* Same(GameObject& copy, const T* original) {
    if (!original) return nullptr;
    const GameObject& o = original->gameObject();
    // The root is matched by identity, because its copy cannot be found below itself. A child is
    // matched by name, so names under the root must stay distinct: for `body` the owner is Part,
    // and the result is the copy's Part.
    GameObject* at = &o == piece ? &copy : &copy.transform().Find(o.name)->gameObject();
    // Looks up by type, so an object should hold just one component of each type that is compared
    // this way.
    return at->GetComponent<T>();
  }

  GameObject* piece = nullptr;
  GameObject* part = nullptr;
  GameObject* effect = nullptr;
  GameObject* outside = nullptr;
  RigidBody* body = nullptr;
  BoxCollider* box = nullptr;
  MeshRenderer* renderer = nullptr;
};

TEST_F(Copies, MechanismReferencesFollowTheCopy) {
  AudioSource* motor = part->AddComponent<AudioSource>();
  Elevator* lift = part->AddComponent<Elevator>();
  lift->thisBody = body;
  lift->forceZone = box;
  lift->source = motor;
  // The same component type as `motor`, but on the outside object: one elevator thus holds a
  // reference that must move and one that must not.
  lift->carCode = outside->AddComponent<AudioSource>();
  lift->targetName = "Top";
  lift->moveSpeed = 3.0f;
  ElevatorStopper* stop = effect->AddComponent<ElevatorStopper>();
  // The stopper sits on Effect and the elevator on Part, so this reference crosses between two
  // children of the piece.
  stop->elevator = lift;
  ConfigurableJoint* joint = part->AddComponent<ConfigurableJoint>();
  JointToParent* hang = part->AddComponent<JointToParent>();
  hang->joint = joint;
  hang->thisRigid = body;
  hang->connectionPoint = {1, 2, 3};
  DestructionTarget* target = part->AddComponent<DestructionTarget>();
  target->particles = effect;
  target->destroyTag = "Vehicle";
  MultiplayerRoadHelper* helper = piece->AddComponent<MultiplayerRoadHelper>();
  // A component on the root that refers to the root itself: the copy must name its own root, not
  // the template's.
  helper->parent = piece;

  GameObject* copy = Instantiate(*piece);
  Elevator* liftCopy = Same(*copy, lift);
  EXPECT_EQ(liftCopy->thisBody.Get(), Same(*copy, body));
  EXPECT_EQ(liftCopy->forceZone.Get(), Same(*copy, box));
  EXPECT_EQ(liftCopy->source.Get(), Same(*copy, motor));
  EXPECT_EQ(liftCopy->carCode.Get(), lift->carCode.Get());  // outside: kept
  EXPECT_EQ(liftCopy->targetName, "Top");
  EXPECT_EQ(liftCopy->moveSpeed, 3.0f);
  // The per-step operation is reached by name, so the copy has to offer it under the same name as
  // well.
  EXPECT_TRUE(liftCopy->HasOperation("PhysicsUpdate"));
  EXPECT_EQ(Same(*copy, stop)->elevator.Get(), liftCopy);
  JointToParent* hangCopy = Same(*copy, hang);
  EXPECT_EQ(hangCopy->joint.Get(), Same(*copy, joint));
  EXPECT_EQ(hangCopy->thisRigid.Get(), Same(*copy, body));
  EXPECT_EQ(hangCopy->connectionPoint, glm::vec3(1, 2, 3));
  DestructionTarget* targetCopy = Same(*copy, target);
  // The field holds an object and not a component, so Same does not apply and the copy's Effect is
  // found by name.
  EXPECT_EQ(targetCopy->particles.Get(), &copy->transform().Find("Effect")->gameObject());
  EXPECT_EQ(targetCopy->destroyTag, "Vehicle");
  EXPECT_EQ(Same(*copy, helper)->parent.Get(), copy);
}

TEST_F(Copies, DestructionReferencesFollowTheCopy) {
  MaterialPtr flame = Material::Create("lit");
  MaterialInstanceValue* glow = part->AddComponent<MaterialInstanceValue>();
  GenericExploder* barrel = part->AddComponent<GenericExploder>();
  barrel->explosion = outside;  // an effect template outside the piece stays shared
  // One list mixes a part of the piece with an outside object: each entry has to be treated on its
  // own, and their order kept.
  barrel->disable = {effect, outside};
  barrel->thisRenderer = renderer;
  barrel->thisRigid = body;
  barrel->matAnim = glow;
  barrel->flame = flame;
  barrel->explosionRot = {0, 45, 0};
  VehicleController2* controller = part->AddComponent<VehicleController2>();
  VehicleExploder* wreck = part->AddComponent<VehicleExploder>();
  wreck->controller = controller;
  wreck->explosion = effect;
  // A reference to a transform, where the line before refers to the object: both kinds must follow
  // the copy.
  wreck->ash = &effect->transform();
  wreck->black = flame;

  GameObject* copy = Instantiate(*piece);
  GenericExploder* barrelCopy = Same(*copy, barrel);
  EXPECT_EQ(barrelCopy->explosion.Get(), outside);
  // Stops the test here if the size is wrong, since the next lines index both entries.
  ASSERT_EQ(barrelCopy->disable.size(), 2u);
  EXPECT_EQ(barrelCopy->disable[0].Get(), &copy->transform().Find("Effect")->gameObject());
  EXPECT_EQ(barrelCopy->disable[1].Get(), outside);
  EXPECT_EQ(barrelCopy->thisRenderer.Get(), Same(*copy, renderer));
  EXPECT_EQ(barrelCopy->thisRigid.Get(), Same(*copy, body));
  EXPECT_EQ(barrelCopy->matAnim.Get(), Same(*copy, glow));
  // A material is not part of the object hierarchy, so template and copy go on sharing the same
  // one.
  EXPECT_EQ(barrelCopy->flame, flame);
  EXPECT_EQ(barrelCopy->explosionRot, glm::vec3(0, 45, 0));
  VehicleExploder* wreckCopy = Same(*copy, wreck);
  EXPECT_EQ(wreckCopy->controller.Get(), Same(*copy, controller));
  // Here the effect lies inside the piece and follows the copy, unlike the barrel's effect above,
  // which lies outside and stays shared.
  EXPECT_EQ(wreckCopy->explosion.Get(), &copy->transform().Find("Effect")->gameObject());
  EXPECT_EQ(wreckCopy->ash.Get(), copy->transform().Find("Effect"));
  EXPECT_EQ(wreckCopy->black, flame);
}

TEST_F(Copies, ScriptedCarReferencesFollowTheCopy) {
  // Two program holders serve two checks: the runner refers to this outside one, which must be
  // kept, while `ownProgram` on the root is copied along with its commands.
  StandaloneProgram* program = outside->AddComponent<StandaloneProgram>();
  program->carCode = {CarProgram{kSteering, -0.5f, 1.5f, 1}};
  StandaloneProgram* ownProgram = piece->AddComponent<StandaloneProgram>();
  ownProgram->vehicleSelection = 2;
  ownProgram->carCode = {CarProgram{kBrake, 0.5f, 0.25f, 2}};
  ownProgram->carColor = {0, 0, 1, 1};
  VehicleController2* controller = part->AddComponent<VehicleController2>();
  StandaloneCarCode* runner = effect->AddComponent<StandaloneCarCode>();
  runner->vehicle = part;
  runner->controller = controller;
  runner->carProgram = program;
  StandaloneStopper* stopper = part->AddComponent<StandaloneStopper>();
  // The stopper on Part and the spawner on Effect both refer to this runner, so in the copy both
  // must arrive at the same new runner.
  stopper->carCode = runner;
  EnemyVehicleSpawner* spawner = effect->AddComponent<EnemyVehicleSpawner>();
  spawner->enemyVehicleCode = runner;
  spawner->enemyVehicle = outside;
  spawner->rotationRef = &part->transform();
  spawner->zoneColor = {1, 0, 0, 1};

  GameObject* copy = Instantiate(*piece);
  StandaloneCarCode* runnerCopy = Same(*copy, runner);
  EXPECT_EQ(runnerCopy->vehicle.Get(), &copy->transform().Find("Part")->gameObject());
  EXPECT_EQ(runnerCopy->controller.Get(), Same(*copy, controller));
  // The copied car still runs the outside holder's commands; it does not switch to the program on
  // its own root.
  EXPECT_EQ(runnerCopy->carProgram.Get(), program);
  EXPECT_TRUE(runnerCopy->HasOperation("PhysicsUpdate"));
  EXPECT_EQ(Same(*copy, stopper)->carCode.Get(), runnerCopy);
  EnemyVehicleSpawner* spawnerCopy = Same(*copy, spawner);
  EXPECT_EQ(spawnerCopy->enemyVehicleCode.Get(), runnerCopy);
  EXPECT_EQ(spawnerCopy->enemyVehicle.Get(), outside);
  EXPECT_EQ(spawnerCopy->rotationRef.Get(), copy->transform().Find("Part"));
  EXPECT_EQ(spawnerCopy->zoneColor, glm::vec4(1, 0, 0, 1));
  StandaloneProgram* programCopy = Same(*copy, ownProgram);
  EXPECT_EQ(programCopy->vehicleSelection, 2);
  // Compares the command lists by value: the copy must hold the one brake command with the same
  // amount, time and type number.
  EXPECT_EQ(programCopy->carCode, ownProgram->carCode);
  EXPECT_EQ(programCopy->carColor, glm::vec4(0, 0, 1, 1));
}

}  // namespace
}  // namespace voltrix::test
