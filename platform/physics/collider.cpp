/*
 * Turns the fields of each collider kind into one common shape record and works out world bounds
 * from it. Describe builds a fresh record from the current fields, and Matches compares those
 * fields with an earlier record without building another. WorldBounds starts from Describe and
 * then applies the object's present transform, so nothing is cached between calls. A field that
 * affects the shape has to appear in both Describe and Matches, or a change to it would go
 * unnoticed.
 */
#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world_internal.h"

namespace voltrix {

using physics_detail::Access;

// Only the settings are copied. The state pointer keeps its null default, so a copy does not share
// the original's place in a world. A new setting must be added to this list by hand.
Collider::Collider(const Collider& other)
    : PhysicsComponent(other),
      isTrigger(other.isTrigger),
      friction(other.friction),
      bounce(other.bounce) {}

// Searches this object first and then each parent up to the root, so the nearest body wins. A body
// that is not registered is passed over and the search goes on above it.
RigidBody* Collider::AttachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->Parent()) {
    for (const auto& component : t->gameObject().Components()) {
      auto* body = dynamic_cast<RigidBody*>(component.get());
      if (body && Access::Registered(*body)) return body;
    }
  }
  return nullptr;
}

Bounds Collider::WorldBounds() const {
  const Shape shape = Describe();
  const Transform& t = transform();
  Bounds bounds;
  // Absolute values, so a mirrored object (negative scale) still gets positive extents.
  const glm::vec3 scale = glm::abs(t.LossyScale());
  switch (shape.kind) {
    case Shape::Kind::Box: {
      const glm::vec3 half = shape.size * 0.5f;
      // The three low bits of corner choose the signs: 5 is binary 101, giving +x, -y, +z. All
      // eight corners are needed because a rotation can make any of them the outermost.
      for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                             (corner & 4) ? 1.0f : -1.0f);
        bounds.Encapsulate(t.TransformPoint(shape.center + sign * half));
      }
      break;
    }
    case Shape::Kind::Sphere: {
      const glm::vec3 center = t.TransformPoint(shape.center);
      // With radius 0.5 and scale (1, 2, 3) this gives 1.5. Rotation does not matter for a sphere.
      const float r = std::abs(shape.radius) * std::max({scale.x, scale.y, scale.z});
      bounds.Encapsulate(center - glm::vec3(r));
      bounds.Encapsulate(center + glm::vec3(r));
      break;
    }
    case Shape::Kind::Capsule: {
      // Clamped because the value indexes vectors below; a direction of 7 is treated as z.
      const int axis = std::clamp(shape.direction, 0, 2);
      const float r =
          std::abs(shape.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      // Distance from the centre to each half sphere's centre. Height 2 and radius 0.5 at scale 1
      // give 1 - 0.5 = 0.5; a height under two radii gives 0, which leaves a sphere.
      const float half = std::max(std::abs(shape.height) * scale[axis] * 0.5f - r, 0.0f);
      glm::vec3 along(0.0f);
      along[axis] = 1.0f;
      const glm::vec3 center = t.TransformPoint(shape.center);
      // Only the rotation is applied, since half already includes the scale.
      const glm::vec3 end = t.Rotation() * along * half;
      for (const glm::vec3& c : {center - end, center + end}) {
        bounds.Encapsulate(c - glm::vec3(r));
        bounds.Encapsulate(c + glm::vec3(r));
      }
      break;
    }
    case Shape::Kind::Mesh:
      // Without a mesh the bounds stay as they were default-constructed.
      if (shape.mesh) bounds = shape.mesh->BoundsUnder(t.LocalToWorldMatrix());
      break;
  }
  return bounds;
}

void Collider::VisitFields(FieldVisitor& visitor) {
  Field(visitor, "isTrigger", isTrigger);
  Field(visitor, "friction", friction);
  Field(visitor, "bounce", bounce);
}

Collider::Shape BoxCollider::Describe() const {
  Shape shape;
  shape.kind = Shape::Kind::Box;
  shape.center = center;
  shape.size = size;
  return shape;
}

// The comparison is exact, so even the smallest change counts. Fields a box does not use are left
// out, as Describe leaves them at their defaults.
bool BoxCollider::Matches(const Shape& shape) const {
  return shape.kind == Shape::Kind::Box && shape.center == center && shape.size == size;
}

void BoxCollider::VisitFields(FieldVisitor& visitor) {
  Collider::VisitFields(visitor);
  Field(visitor, "center", center);
  Field(visitor, "size", size);
}

Collider::Shape SphereCollider::Describe() const {
  Shape shape;
  shape.kind = Shape::Kind::Sphere;
  shape.center = center;
  shape.radius = radius;
  return shape;
}

bool SphereCollider::Matches(const Shape& shape) const {
  return shape.kind == Shape::Kind::Sphere && shape.center == center && shape.radius == radius;
}

void SphereCollider::VisitFields(FieldVisitor& visitor) {
  Collider::VisitFields(visitor);
  Field(visitor, "center", center);
  Field(visitor, "radius", radius);
}

Collider::Shape CapsuleCollider::Describe() const {
  Shape shape;
  shape.kind = Shape::Kind::Capsule;
  shape.center = center;
  shape.radius = radius;
  shape.height = height;
  shape.direction = direction;
  return shape;
}

bool CapsuleCollider::Matches(const Shape& shape) const {
  return shape.kind == Shape::Kind::Capsule && shape.center == center && shape.radius == radius &&
         shape.height == height && shape.direction == direction;
}

void CapsuleCollider::VisitFields(FieldVisitor& visitor) {
  Collider::VisitFields(visitor);
  Field(visitor, "center", center);
  Field(visitor, "radius", radius);
  Field(visitor, "height", height);
  Field(visitor, "direction", direction);
}

Collider::Shape MeshCollider::Describe() const {
  Shape shape;
  shape.kind = Shape::Kind::Mesh;
  // Sharing ownership keeps the mesh alive for as long as the description is held.
  shape.mesh = sharedMesh;
  shape.convex = convex;
  return shape;
}

// Meshes are compared by address, which is cheap enough for every step: another mesh with equal
// contents counts as a change.
bool MeshCollider::Matches(const Shape& shape) const {
  return shape.kind == Shape::Kind::Mesh && shape.mesh.get() == sharedMesh.get() &&
         shape.convex == convex;
}

void MeshCollider::VisitFields(FieldVisitor& visitor) {
  Collider::VisitFields(visitor);
  Field(visitor, "convex", convex);
}

}  // namespace voltrix
