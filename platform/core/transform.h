#pragma once
// Transform: the pose of a game object relative to its parent, and the hierarchy links.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"

namespace voltrix {

/// Position, rotation (a quaternion) and scale relative to the parent; world pose on demand.
class Transform final : public Component {
 public:
  VOLTRIX_COMPONENT(Transform)

  glm::vec3 LocalPosition() const { return localPosition; }
  void SetLocalPosition(const glm::vec3& value);
  glm::quat LocalRotation() const { return localRotation; }
  void SetLocalRotation(const glm::quat& value);
  glm::vec3 LocalScale() const { return localScale; }
  void SetLocalScale(const glm::vec3& value);
  /// Local rotation as Euler angles in degrees, each in [0, 360).
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  /// World position.
  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& value);
  /// World rotation.
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& value);
  glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  /// World scale, ignoring rotation-induced shear.
  glm::vec3 LossyScale() const;
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

  /// World directions of the local axes.
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }

  glm::mat4 LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  /// Directions: rotation only.
  glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const;
  /// Vectors: rotation and scale, no translation.
  glm::vec3 TransformVector(const glm::vec3& local) const;
  glm::vec3 InverseTransformVector(const glm::vec3& world) const;

  /// Turns forward toward the target point with up as close to `worldUp` as can be.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
  void Translate(const glm::vec3& worldDelta) { SetPosition(Position() + worldDelta); }

  Transform* Parent() const { return parent; }
  /// Re-parents; keeps the world pose when `worldPositionStays`, else the local one.
  /// The object joins the new parent's scene.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* Root();
  std::size_t ChildCount() const { return children.size(); }
  Transform* GetChild(std::size_t index) const { return children.at(index); }
  /// The direct child with this name, or a path "a/b/c" of names, or null.
  Transform* Find(const std::string& path) const;
  bool IsChildOf(const Transform& other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  /// A number that changes whenever this transform's world pose may have changed.
  std::uint64_t WorldChangeStamp() const;

 private:
  friend class GameObject;
  friend class Engine;
  friend struct Lifecycle;
  void Touch() { changeStamp = ++lastChangeStamp; }
  static inline thread_local std::uint64_t lastChangeStamp = 0;
  void DetachFromParent();

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1, 0, 0, 0};
  glm::vec3 localScale{1.0f};
  Transform* parent = nullptr;
  std::vector<Transform*> children;
  std::uint64_t changeStamp = 0;
};

}  // namespace voltrix
