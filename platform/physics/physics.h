#pragma once
// Rigid-body physics on Bullet: one world per scene, stepped once per fixed step by the loop or
// by hand, contacts delivered to components during the step call, ray casts within one world.
//
// Decisions this layer makes for the whole game:
// - Units: metres, kilograms, seconds; angles of joints in degrees, angular velocities in radians
//   per second. Gravity of a new world is (0, -9.81, 0).
// - Simulate(world, dt) is exactly one Bullet step of dt: no sub-steps, no interpolation written
//   back. Forces applied between two steps are summed and act in the next step.
// - Materials: friction 0.6 and bounce 0 unless a collider says otherwise; two touching colliders
//   use the average of their values (Bullet's own rule, the product, would make 0.6 on 0.6 a
//   slippery 0.36). Cars ride on ray-cast wheels, so these values matter for debris, boxes and
//   scraping.
// - Determinism: one world per scene, objects enter Bullet in the order their components were
//   enabled, Bullet's overlapping pairs are kept sorted, contact events are sorted by collider
//   order, and nothing iterates an unordered container. The same history gives bit-identical runs.
// - Threads: Bullet's contact callbacks and a few thresholds are process-wide; worlds are only
//   ever stepped on the main thread, one at a time.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/game_object.h"

namespace voltrix {

class Engine;
class PhysicsWorld;
class Collider;
class RigidBody;

/// Every layer, as a mask.
inline constexpr int kAllLayers = -1;

/// Whether a query reports trigger colliders.
enum class QueryTriggers {
  UseGlobal,  ///< the world's `queriesHitTriggers`
  Ignore,     ///< never reports triggers
  Collide,    ///< reports triggers like solid colliders
};

/// One point of contact between two colliders, as seen by one of them.
struct ContactPoint {
  glm::vec3 point{0.0f};   ///< world position, midway between the two surfaces
  glm::vec3 normal{0.0f};  ///< unit, pointing from the other collider toward this one
  float separation = 0;    ///< metres; negative while the surfaces overlap
  float impulse = 0;       ///< N·s pushed along `normal` at this point in the step
  Handle<Collider> thisCollider;
  Handle<Collider> otherCollider;
};

/// A contact between two colliders in one step, as seen by the object receiving the callback.
/// Valid during the callback; copy what is needed. Both colliders' objects hear each contact,
/// and so do the objects of the bodies they belong to. Enter comes in the first step the two
/// overlap or push, Stay in every later one (not while both sides sleep), Exit in the first step
/// they no longer touch; a collider that leaves the world (deactivated, destroyed, moved away)
/// ends its contacts without Exit. In a step, events come in the order the pairs' colliders
/// joined the world.
struct Collision {
  Handle<Collider> collider;      ///< the other collider
  Handle<RigidBody> rigidbody;    ///< the other collider's body; null for a static collider
  Handle<Collider> thisCollider;  ///< the receiving side's collider
  /// Total impulse the receiving side got from this contact in the step, N·s (normal part only).
  glm::vec3 impulse{0.0f};
  /// Velocity of the other object minus that of this one before the step, units per second.
  glm::vec3 relativeVelocity{0.0f};
  /// The points of this step, in Bullet's manifold order.
  std::vector<ContactPoint> contacts;

  /// The other collider's object.
  GameObject& gameObject() const;
  Transform& transform() const;
};

/// Where a ray met a collider.
struct RaycastHit {
  glm::vec3 point{0.0f};   ///< world position
  glm::vec3 normal{0.0f};  ///< unit surface normal, facing the ray's origin
  float distance = 0;      ///< metres from the ray's origin
  Handle<Collider> collider;
  Handle<RigidBody> rigidbody;  ///< null for a static collider
  /// Index of the triangle within the collider's mesh (all sub-meshes in order); -1 otherwise.
  int triangleIndex = -1;

  Transform& transform() const;
};

/// The physics layer's global switches. Worlds belong to scenes (`PhysicsWorld::Of`).
class Physics {
 public:
  /// Installs the layer into a running engine: every scene created from now on gets its world,
  /// and the fixed-step hook steps every world when automatic simulation is on. Resets the
  /// switches below to their defaults. Call once per engine, before scenes are loaded and before
  /// any physics component is enabled. Scenes made earlier (the engine's first, untitled scene
  /// and the persistent one) have no world: physics components there do nothing until their
  /// objects move to a scene that has one.
  static void Install(Engine& engine);
  /// True once Install ran for the running engine.
  static bool Installed();

  /// When on (the default), every loaded scene's world is stepped once per fixed step, after
  /// FixedUpdate, in scene load order. When off, only `Simulate` moves anything.
  static void SetAutoSimulation(bool enabled);
  static bool AutoSimulation();

  /// Advances one world by exactly one Bullet step of `dt` seconds (> 0). Contact and trigger
  /// callbacks are delivered before it returns, after every body's transform was written.
  static void Simulate(PhysicsWorld& world, float dt);

  /// Whether colliders on the two layers (0..31) touch each other and each other's triggers.
  /// Every pair collides by default. Ray casts use masks instead.
  static void SetLayerCollision(int layerA, int layerB, bool collide);
  static bool GetLayerCollision(int layerA, int layerB);
};

}  // namespace voltrix
