#pragma once
// Things that burn when they hit the ground: barrels, crates, a ball.
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"

namespace voltrix {

class MaterialInstanceValue;
class MeshRenderer;
class RigidBody;

/// Turns its object into burning remains ("Remains") at the first contact with an object tagged
/// "Ground", or when Boom() is called; once only.
class GenericExploder final : public Component {
 public:
  VOLTRIX_COMPONENT(GenericExploder)
  GenericExploder() = default;
  GenericExploder(const GenericExploder&) = default;

  /// The explosion effect: copied into the main scene, or (with `keepRigid`) shown in place.
  Handle<GameObject> explosion;
  /// Parts hidden when it explodes.
  std::vector<Handle<GameObject>> disable;
  /// Its visible mesh.
  Handle<MeshRenderer> thisRenderer;
  /// Its body.
  Handle<RigidBody> thisRigid;
  /// Material of the burning remains.
  MaterialPtr flame;
  /// World rotation given to the remains, Euler angles in degrees.
  glm::vec3 explosionRot{0.0f};
  /// Material animation started on explosion.
  Handle<MaterialInstanceValue> matAnim;
  /// Keep the body moving and show `explosion` in place instead of copying it.
  bool keepRigid = false;
  /// It has exploded.
  bool boomed = false;

  /// Explodes (nothing after the first time).
  void Boom();
  void OnCollisionEnter(const Collision& collision) override;
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
