#pragma once
// A car that touches the floor blows up: it stops being driven, its burnt body flies on as a
// loose wreck and the parts with bodies of their own come loose.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"

namespace voltrix {

class VehicleController2;

/// On the car's object (the one with the controller and the rigid body), with `explosion` and
/// `ash` under it. Explodes at the first contact with an object tagged "Ground", or when Boom()
/// is called; once only.
class VehicleExploder final : public Component {
 public:
  VOLTRIX_COMPONENT(VehicleExploder)
  VehicleExploder() = default;
  VehicleExploder(const VehicleExploder&) = default;

  /// How much faster than the car the wreck flies off.
  static constexpr float kWreckSpeedFactor = 2.0f;

  /// The car's controller.
  Handle<VehicleController2> controller;
  /// The explosion effect under the car; also the new parent of the wreck and the loose parts.
  Handle<GameObject> explosion;
  /// An effect attached to the wreck.
  Handle<Transform> ash;
  /// The car's part tagged "Body" (found when it explodes).
  Handle<GameObject> body;
  /// Material of the burnt body.
  MaterialPtr black;
  /// It has exploded.
  bool boomed = false;

  /// Explodes the car (nothing after the first time); the car's object is destroyed at the end
  /// of the frame.
  void Boom();
  void OnCollisionEnter(const Collision& collision) override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
