#pragma once
// The common base of rigid bodies, colliders and joints: how they join and leave their world.
#include <cstdint>

#include "platform/core/component.h"

namespace voltrix {

class PhysicsWorld;
class GameObject;

namespace physics_detail {
struct Access;
}  // namespace physics_detail

/// A component that lives in its scene's physics world while it is active and enabled. It joins
/// the world in OnEnable and leaves it in OnDisable (deactivation, disabling, destruction); moving
/// its object to another scene or parent moves it to that scene's world before the next step or
/// query. Its Bullet objects are made by the world and never copied.
class PhysicsComponent : public Component {
 public:
  void OnEnable() final;
  void OnDisable() final;
  void OnTransformParentChanged() final;

  /// Which of the three a component is (internal to the physics layer).
  enum class Kind { Body, Collider, Joint };

 protected:
  PhysicsComponent() = default;
  /// Copies settings only: a copy gets Bullet objects of its own when it is enabled.
  PhysicsComponent(const PhysicsComponent& other) : Component(other) {}

 private:
  friend struct physics_detail::Access;
  virtual Kind PhysicsKind() const = 0;

  std::uint64_t serial = 0;             // order of joining; decides order inside a world
  PhysicsWorld* placedWorld = nullptr;  // the world holding this component's state, if any
  GameObject* watchedRoot = nullptr;    // the root object whose scene is watched for moves
  bool registered = false;
};

}  // namespace voltrix
