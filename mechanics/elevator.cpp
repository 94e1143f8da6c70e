// Elevators and their stoppers.
#include "mechanics/elevator.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "simulation/vehicle_script_runner.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

// A car is recognised by its collision part: a collider tagged "Vehicle" whose parent holds
// the car's body and controller.
GameObject* CarOf(const Collider& part) {
  if (!part.gameObject().CompareTag("Vehicle")) return nullptr;
  Transform* parent = part.transform().Parent();
  return parent ? &parent->gameObject() : nullptr;
}

}  // namespace

Elevator::Elevator() { DefineOperation("PhysicsUpdate", &Elevator::PhysicsUpdate); }

void Elevator::Start() {
  // 1. Per-step calls come from the runner of this elevator's world.
  if (auto* runner = dynamic_cast<LevelScriptRunner*>(carCode.Get())) {
    runner->AddPhysics(this);
  } else if (Component* opponent = multiCarCode.Get()) {
    if (registerWithOpponentRunner) registerWithOpponentRunner(*opponent, *this);
  }
  // 2. The piece container, and where this elevator's own piece stands in it.
  Transform* piece = transform().Parent();
  Transform* container = piece ? piece->Parent() : nullptr;
  levelParent = container;
  if (!container) return;
  // 3. Pieces are built over several frames: look again each frame until the target stands.
  StartRoutine(FindTarget(piece->GetSiblingIndex()));
}

Routine Elevator::FindTarget(int startIndex) {
  for (;;) {
    if (targetPos != glm::vec3(0.0f)) co_return;
    if (Transform* container = levelParent.Get()) {
      // Only pieces from this elevator's own onward: a target earlier in the road is never
      // found, and the platform would head for the world origin.
      for (std::size_t i = static_cast<std::size_t>(std::max(startIndex, 0));
           i < container->ChildCount(); ++i) {
        Transform* candidate = container->GetChild(i);
        if (candidate->gameObject().name == targetName) {
          targetPos = candidate->Position();
          break;
        }
      }
    }
    co_await EndOfFrame();
  }
}

void Elevator::OnTriggerEnter(Collider& other) {
  if (vehicle) return;  // one car, one ride
  GameObject* car = CarOf(other);
  if (!car) return;
  vehicle = car->GetComponent<RigidBody>();
  controller = car->GetComponent<VehicleController2>();
  if (!vehicle) return;
  move = true;
  Attach();
}

void Elevator::Attach() {
  RigidBody* car = vehicle.Get();
  if (!car) return;
  // In the scene graph the car rides on the platform; drawing it smoothed between steps would
  // lag behind the platform it stands on.
  car->transform().SetParent(&transform(), true);
  car->interpolation = RigidbodyInterpolation::None;
  parented = true;
}

void Elevator::Detach() {
  parented = false;
  RigidBody* car = vehicle.Get();
  if (!car) return;
  car->transform().SetParent(nullptr, true);
  car->interpolation = RigidbodyInterpolation::Interpolate;
  if (VehicleController2* c = controller.Get()) c->parentVelocity = glm::vec3(0.0f);
}

void Elevator::SetVolume(float volume) {
  if (AudioSource* motor = source.Get()) motor->SetVolume(volume);
}

void Elevator::PhysicsUpdate() {
  RigidBody* platform = thisBody.Get();
  if (!platform) return;
  // 1. Standing: the attached car keeps the velocity of the last travelling step.
  if (!move || pause) {
    SetVolume(offVolume);
    lastPos = platform->Position();
    return;
  }
  // 2. One step's travel toward the target, never beyond it; it takes effect in the next step.
  SetVolume(onVolume);
  const float dt = Time::FixedDeltaTime();
  const glm::vec3 here = platform->Position();
  const glm::vec3 toTarget = targetPos - here;
  const float distance = glm::length(toTarget);
  const float travel = moveSpeed * dt;
  platform->MovePosition(distance <= travel || distance == 0.0f
                             ? targetPos
                             : here + toTarget * (travel / distance));
  // 3. The displacement over the step just simulated.
  const glm::vec3 p = platform->Position();
  const glm::vec3 p0 = lastPos;
  lastPos = p;
  // 4. Arrived.
  const glm::vec3 left = p - targetPos;
  if (glm::dot(left, left) < 1e-10f) move = false;
  // 5.
  if (!vehicle) return;
  VehicleController2* car = controller.Get();
  // 6. The car measures its speed and its wheels' slip relative to the platform.
  if (parented && car) car->parentVelocity = (p - p0) / dt;
  // 7.
  RigidBody* carBody = vehicle.Get();
  const BoxCollider* zone = forceZone.Get();
  const bool inside = carBody && zone && zone->WorldBounds().Contains(carBody->Position());
  // 8. Riding, or a car that has left the zone while the platform travels on alone (attached
  // again if it comes back before arrival).
  if ((inside && move) || !parented) {
    if (inside && move && !parented) Attach();
    return;
  }
  // 9. The car has left the zone, or the platform has arrived.
  Detach();
}

void Elevator::VisitFields(FieldVisitor& v) {
  Field(v, "thisBody", thisBody);
  Field(v, "vehicle", vehicle);
  Field(v, "controller", controller);
  Field(v, "forceZone", forceZone);
  Field(v, "moveSpeed", moveSpeed);
  Field(v, "forceAmount", forceAmount);
  Field(v, "targetName", targetName);
  Field(v, "targetPos", targetPos);
  Field(v, "move", move);
  Field(v, "carCode", carCode);
  Field(v, "multiCarCode", multiCarCode);
  Field(v, "lastPos", lastPos);
  Field(v, "levelParent", levelParent);
  Field(v, "source", source);
  Field(v, "offVolume", offVolume);
  Field(v, "onVolume", onVolume);
  Field(v, "pause", pause);
  Field(v, "parented", parented);
}

void ElevatorStopper::OnTriggerEnter(Collider& other) {
  if (Elevator* e = elevator.Get(); e && other.gameObject().CompareTag("Vehicle")) e->pause = true;
}

void ElevatorStopper::OnTriggerStay(Collider& other) { OnTriggerEnter(other); }

void ElevatorStopper::OnTriggerExit(Collider& other) {
  if (Elevator* e = elevator.Get(); e && other.gameObject().CompareTag("Vehicle")) e->pause = false;
}

void ElevatorStopper::VisitFields(FieldVisitor& v) { Field(v, "elevator", elevator); }

}  // namespace voltrix
