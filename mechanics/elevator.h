#pragma once
// Elevators: a kinematic platform inside a road piece that carries the first car driving onto
// it to the piece named as its target, and the stoppers that hold it while a car is in their
// zone.
#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace voltrix {

class AudioSource;
class BoxCollider;
class Collider;
class RigidBody;
class VehicleController2;

/// A platform that carries one car, once, to a target piece further along the road. The runner
/// of its world calls "PhysicsUpdate" after each simulation step.
///
/// Hierarchy: the Elevator sits on an object whose parent is its road piece, and the piece's
/// parent is the container of the road's pieces (in road order). Its trigger collider (on its
/// object, or on a child that compounds onto `thisBody`) notices the car.
class Elevator final : public Component {
 public:
  VOLTRIX_COMPONENT(Elevator)
  Elevator();
  Elevator(const Elevator&) = default;

  /// The platform: a kinematic body moved by position.
  Handle<RigidBody> thisBody;
  /// The car's body, once a car has entered; none before.
  Handle<RigidBody> vehicle;
  /// That car's controller.
  Handle<VehicleController2> controller;
  /// Its world bounding box is the region in which the car rides with the platform.
  Handle<BoxCollider> forceZone;
  /// Platform speed, units per second.
  float moveSpeed = 0.0f;
  /// Set on templates; no step reads it.
  float forceAmount = 0.0f;
  /// Name of the road piece whose world position is the destination.
  std::string targetName;
  /// World destination of the platform; the zero vector until the target piece is found.
  glm::vec3 targetPos{0.0f};
  /// The platform travels.
  bool move = false;
  /// Runner to register with in the player's world (a component that steps road scripts).
  Handle<Component> carCode;
  /// Runner to register with in the opponent's world (used when `carCode` is not set).
  Handle<Component> multiCarCode;
  /// Platform position at the previous step, world units.
  glm::vec3 lastPos{0.0f};
  /// The container of the road's pieces (found at start).
  Handle<Transform> levelParent;
  /// The platform's motor sound, and its volume standing and travelling.
  Handle<AudioSource> source;
  float offVolume = 0.0f;
  float onVolume = 0.0f;
  /// Set by stoppers: the platform holds still.
  bool pause = false;
  /// The car is attached to the platform.
  bool parented = false;

  /// Registers the opponent runner's per-step list: called with (runner, script) when
  /// `multiCarCode` is the runner to use. The opponent runner's folder installs it; until then
  /// an elevator of the opponent's world is not stepped.
  static inline void (*registerWithOpponentRunner)(Component& runner, Component& script) = nullptr;

  /// The start sequence: registers for steps, then looks for the target piece once a frame
  /// until it is found.
  void Start() override;
  /// The first car whose collider tagged "Vehicle" enters rides along.
  void OnTriggerEnter(Collider& other) override;
  /// One simulation step of the platform and its car.
  void PhysicsUpdate();

  void VisitFields(FieldVisitor& v) override;

 private:
  Routine FindTarget(int startIndex);
  void Attach();
  void Detach();
  void SetVolume(float volume);
};

/// Holds an elevator while a car (a collider tagged "Vehicle") is in this trigger zone.
class ElevatorStopper final : public Component {
 public:
  VOLTRIX_COMPONENT(ElevatorStopper)

  /// The platform it holds.
  Handle<Elevator> elevator;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
