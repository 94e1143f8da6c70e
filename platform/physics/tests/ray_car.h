#pragma once
// A car riding on four ray-cast springs, the way the game's cars ride: before each step every
// mount casts a ray down the body's own axis and, where it meets the ground, pushes along the
// surface normal at the hit point with a spring and a damper. There is no tyre grip, so anything
// that moves the car sideways or slows it comes from the ground's normals or from contacts.
#include <algorithm>
#include <array>

#include "platform/physics/tests/fixture.h"

namespace voltrix::test {

class RayCar {
 public:
  /// The car's object stands at `position`; on level ground the springs hold its origin
  /// kRideHeight above the road. The hull is a convex mesh on a child, as the game's cars have it.
  RayCar(const glm::vec3& position, float yawDegrees);

  /// Casts the four rays and adds their forces for the next step.
  void Push(PhysicsWorld& world, float dt);

  GameObject* object = nullptr;
  RigidBody* body = nullptr;
  /// Rays that met nothing in the last Push.
  int misses = 0;

  static constexpr float kMass = 1200;
  static constexpr float kSpring = 40000, kDamper = 4000;  // per wheel: N/m, N·s/m
  static constexpr float kSpringLength = 0.6f;             // from the mount down, metres
  static constexpr glm::vec3 kHullSize{1.8f, 0.6f, 4.2f};
  static constexpr float kHullCentre = 0.7f;  // above the object's origin
  static constexpr float kMountHeight = 0.4f;  // the hull's underside
  static constexpr float kRideHeight =
      kSpringLength - kMountHeight - kMass * 9.81f / 4 / kSpring;  // metres, at rest

 private:
  std::array<float, 4> compression{};
};

inline RayCar::RayCar(const glm::vec3& position, float yawDegrees) {
  object = GameObject::Create("Car");
  object->transform().SetPosition(position);
  object->transform().SetRotation(QuatFromEuler({0, yawDegrees, 0}));
  body = object->AddComponent<RigidBody>();
  body->mass = kMass;
  body->angularDrag = 0;
  GameObject* hull = GameObject::Create("Col", &object->transform());
  hull->transform().SetLocalPosition({0, kHullCentre, 0});
  auto* collider = hull->AddComponent<MeshCollider>();
  collider->sharedMesh = BoxMesh(kHullSize);
  collider->convex = true;
  collider->friction = 0.4f;
}

inline void RayCar::Push(PhysicsWorld& world, float dt) {
  const Transform& t = object->transform();
  const glm::vec3 down = -t.Up();
  misses = 0;
  int wheel = 0;
  for (float x : {-0.8f, 0.8f}) {
    for (float z : {-1.6f, 1.6f}) {
      const glm::vec3 mount = t.TransformPoint({x, kMountHeight, z});
      const auto hit = world.Raycast(mount, down, kSpringLength);
      float c = 0;
      if (hit) {
        c = kSpringLength - hit->distance;
        const float push = std::max(c * kSpring + (c - compression[wheel]) / dt * kDamper, 0.0f);
        body->AddForceAtPosition(hit->normal * push, hit->point);
      } else {
        ++misses;
      }
      compression[wheel++] = c;
    }
  }
}

}  // namespace voltrix::test
