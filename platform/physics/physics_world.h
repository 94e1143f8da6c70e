#pragma once
// A scene's physics world: its Bullet world, gravity and ray casts.
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace voltrix {

namespace physics_detail {
struct WorldImpl;
struct Access;
}  // namespace physics_detail

/// One Bullet world, made with its scene and gone with it. Nothing in one world ever meets
/// anything in another: bodies, contacts and rays stay inside.
class PhysicsWorld final : public SceneWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The world of a scene; null for a scene made before Physics::Install.
  static PhysicsWorld* Of(const Scene& scene);
  /// The world of the scene an object belongs to, or null.
  static PhysicsWorld* Of(const GameObject& object);

  /// The scene this world belongs to.
  Scene& GetScene() const { return scene; }

  /// Units per second squared; (0, -9.81, 0) unless changed.
  glm::vec3 Gravity() const;
  void SetGravity(const glm::vec3& gravity);

  /// The trigger policy of queries that say QueryTriggers::UseGlobal (true: they hit triggers).
  bool queriesHitTriggers = true;

  /// The nearest collider along the ray within `maxDistance` metres on a layer of `layerMask`.
  /// `direction` need not be unit length (zero finds nothing). Rays from inside a convex collider
  /// (box, sphere, capsule or convex hull) do not see it; triangle meshes are hit from both
  /// sides. Rays see colliders that joined, left or were re-parented at once, and everything else
  /// as the last step (or SyncTransforms) left it: a transform moved since then is not seen yet.
  /// With `past`, the colliders of that body are looked through (a car asking what stands
  /// between it and the camera), and the search ends at the nearest other collider.
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float maxDistance, int layerMask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::UseGlobal,
                                    const RigidBody* past = nullptr);
  /// Every collider the ray meets (the nearest point of each), nearest first.
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                     float maxDistance, int layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);

  /// Brings moved transforms and changed fields into Bullet now: those of bodies and their
  /// colliders (as every step does) and those of scenery (which steps leave alone).
  void SyncTransforms();

  /// Steps taken so far.
  long StepCount() const;

 private:
  friend struct physics_detail::Access;
  friend class Physics;
  Scene& scene;
  std::unique_ptr<physics_detail::WorldImpl> impl;
};

/// A reference to a scene's physics world that reads as null once the scene is gone or unloading.
class PhysicsWorldRef {
 public:
  PhysicsWorldRef() = default;
  explicit PhysicsWorldRef(Scene* scene) : scene(scene) {}
  explicit PhysicsWorldRef(const PhysicsWorld* world)
      : scene(world ? &world->GetScene() : nullptr) {}
  PhysicsWorld* Get() const;
  explicit operator bool() const { return Get() != nullptr; }
  PhysicsWorld* operator->() const;
  bool operator==(const PhysicsWorldRef& other) const { return Get() == other.Get(); }

 private:
  Handle<Scene> scene;
};

}  // namespace voltrix
