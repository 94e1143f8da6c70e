#pragma once
// Colliders: the shapes of bodies and of static scenery, and triggers.
#include <glm/glm.hpp>
#include <memory>

#include "platform/mesh/mesh.h"
#include "platform/physics/physics_component.h"

namespace voltrix {

class RigidBody;

namespace physics_detail {
struct ColliderState;
}  // namespace physics_detail

/// A shape in its scene's world. It joins the nearest enabled RigidBody on its object or above it
/// (several colliders make a compound); without one it is static scenery. Sizes are in the object's
/// own units: the object's world scale applies (spheres and capsule radii take the largest axis).
/// Its layer is its object's.
///
/// When changes are seen: joining and leaving (activation, enabling, re-parenting, moving to
/// another scene, destruction) at the next step or query. A collider of a body is checked at
/// every step: moved transforms, changed fields and layer. Scenery is read when it joins, and
/// again at SyncTransforms() of its world: a road has hundreds of pieces that never move, and
/// checking each at every step would cost more than the step. Scenery that moves should carry a
/// kinematic body; scenery moved or resized by hand needs SyncTransforms().
class Collider : public PhysicsComponent {
 public:
  /// Reports overlaps (OnTriggerEnter/Stay/Exit) instead of pushing anything.
  bool isTrigger = false;
  /// Coulomb friction, averaged with the other collider's.
  float friction = 0.6f;
  /// Restitution 0..1, averaged with the other collider's.
  float bounce = 0.0f;

  /// The body this collider is part of: the nearest enabled one on its object or above; or null.
  RigidBody* AttachedRigidbody() const;
  /// World-space box around the collider as its transform stands now.
  Bounds WorldBounds() const;

  void VisitFields(FieldVisitor& visitor) override;

  /// What a collider describes, in its object's own units (internal to the physics layer).
  struct Shape {
    enum class Kind { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    std::shared_ptr<const Mesh> mesh;
    bool convex = false;
    bool operator==(const Shape&) const = default;
  };
  virtual Shape Describe() const = 0;
  /// Whether the collider still describes `shape` (checked every step, so it copies nothing).
  virtual bool Matches(const Shape& shape) const { return Describe() == shape; }

 protected:
  Collider() = default;
  Collider(const Collider& other);

 private:
  friend struct physics_detail::Access;
  Kind PhysicsKind() const override { return Kind::Collider; }
  physics_detail::ColliderState* state = nullptr;
};

/// A box.
class BoxCollider final : public Collider {
 public:
  VOLTRIX_COMPONENT(BoxCollider)
  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;
  /// Centre in the object's own axes and units.
  glm::vec3 center{0.0f};
  /// Edge lengths in the object's own units.
  glm::vec3 size{1.0f};
  Shape Describe() const override;
  bool Matches(const Shape& shape) const override;
  void VisitFields(FieldVisitor& visitor) override;
};

/// A sphere.
class SphereCollider final : public Collider {
 public:
  VOLTRIX_COMPONENT(SphereCollider)
  SphereCollider() = default;
  SphereCollider(const SphereCollider&) = default;
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  Shape Describe() const override;
  bool Matches(const Shape& shape) const override;
  void VisitFields(FieldVisitor& visitor) override;
};

/// A capsule: a cylinder with half-sphere ends, `height` long in all along `direction`.
class CapsuleCollider final : public Collider {
 public:
  VOLTRIX_COMPONENT(CapsuleCollider)
  CapsuleCollider() = default;
  CapsuleCollider(const CapsuleCollider&) = default;
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  /// End to end, the half spheres included; never less than two radii.
  float height = 2.0f;
  /// Axis of the capsule: 0 x, 1 y, 2 z.
  int direction = 1;
  Shape Describe() const override;
  bool Matches(const Shape& shape) const override;
  void VisitFields(FieldVisitor& visitor) override;
};

/// A triangle mesh. Without a body (static scenery) it is the exact triangles; every static
/// mesh collider of one layer and material in a world shares one Bullet triangle shape, so a
/// body sliding over the seam between two road pieces whose edge vertices match does not bump.
/// On a body, or with `convex` or `isTrigger` set, it is the mesh's convex hull.
class MeshCollider final : public Collider {
 public:
  VOLTRIX_COMPONENT(MeshCollider)
  MeshCollider() = default;
  MeshCollider(const MeshCollider&) = default;
  /// The triangles (every sub-mesh); shared with copies, never modified.
  std::shared_ptr<const Mesh> sharedMesh;
  /// Use the convex hull even without a body.
  bool convex = false;
  Shape Describe() const override;
  bool Matches(const Shape& shape) const override;
  void VisitFields(FieldVisitor& visitor) override;
};

}  // namespace voltrix
