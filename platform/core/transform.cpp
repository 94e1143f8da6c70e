/*
 * Works out world poses by walking up the parent links on each call; only the local position,
 * rotation and scale are stored. World setters convert their value into the parent's space and
 * pass it to the local setters, which record the change through Touch. A change in an ancestor
 * therefore needs no update of its descendants. A transform's parent pointer and that parent's
 * child list must agree, so SetParent and DetachFromParent change both.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine_state.h"
#include "platform/core/maths.h"

namespace voltrix {

void Transform::SetLocalPosition(const glm::vec3& value) {
  localPosition = value;
  Touch();
}

void Transform::SetLocalRotation(const glm::quat& value) {
  // Rotating a vector by a quaternion keeps its length only if the quaternion has unit length, so
  // drift from repeated products is removed here.
  localRotation = glm::normalize(value);
  Touch();
}

void Transform::SetLocalScale(const glm::vec3& value) {
  localScale = value;
  Touch();
}

glm::vec3 Transform::LocalEulerAngles() const { return EulerFromQuat(localRotation); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  SetLocalRotation(QuatFromEuler(degrees));
}

glm::vec3 Transform::Position() const {
  return parent ? parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const glm::vec3& value) {
  SetLocalPosition(parent ? parent->InverseTransformPoint(value) : value);
}

glm::quat Transform::Rotation() const {
  return parent ? parent->Rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const glm::quat& value) {
  // World is parent * local, so local is inverse(parent) * world; the order matters because
  // quaternion products do not commute.
  SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * value : value);
}

glm::vec3 Transform::EulerAngles() const { return EulerFromQuat(Rotation()); }

void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

glm::vec3 Transform::LossyScale() const {
  // Multiplied per axis with rotations left out: parent scale (2, 1, 1) and local scale (3, 1, 1)
  // give (6, 1, 1) even when the child is turned.
  return parent ? parent->LossyScale() * localScale : localScale;
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
  // Applies right to left: scale, then rotation, then translation, the same order as
  // TransformPoint.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                    glm::scale(glm::mat4(1.0f), localScale);
  return parent ? parent->LocalToWorldMatrix() * local : local;
}

glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  const glm::vec3 inParent = localPosition + localRotation * (localScale * local);
  return parent ? parent->TransformPoint(inParent) : inParent;
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  const glm::vec3 inParent = parent ? parent->InverseTransformPoint(world) : world;
  // Undoes the steps of TransformPoint in reverse: with position 10, no rotation and scale 2, a
  // parent-space 14 gives (14 - 10) / 2 = 2. An axis with scale 0 has no inverse, and its result
  // is not finite.
  return (glm::inverse(localRotation) * (inParent - localPosition)) / localScale;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
  return glm::inverse(Rotation()) * world;
}

glm::vec3 Transform::TransformVector(const glm::vec3& local) const {
  const glm::vec3 inParent = localRotation * (localScale * local);
  return parent ? parent->TransformVector(inParent) : inParent;
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& world) const {
  const glm::vec3 inParent = parent ? parent->InverseTransformVector(world) : world;
  return (glm::inverse(localRotation) * inParent) / localScale;
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 direction = target - Position();
  // This is the squared length, so a target nearer than 1e-6 units gives no usable direction and
  // leaves the rotation as it is.
  if (glm::dot(direction, direction) < 1e-12f) return;
  SetRotation(LookRotation(direction, worldUp));
}

void Transform::DetachFromParent() {
  if (!parent) return;
  auto& siblings = parent->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent) return;
  assert(!(newParent && newParent->IsChildOf(*this)) && "a transform cannot be its own ancestor");
  // The world pose must be read while the old parent is still linked; after the detach these calls
  // would return the local values.
  const glm::vec3 worldPosition = Position();
  const glm::quat worldRotation = Rotation();
  const glm::vec3 worldScale = LossyScale();
  DetachFromParent();
  parent = newParent;
  if (parent) parent->children.push_back(this);
  if (worldPositionStays) {
    localPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
    localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * worldRotation)
                           : worldRotation;
    localScale = parent ? worldScale / parent->LossyScale() : worldScale;
  }
  Touch();
  GameObject& object = gameObject();
  if (parent) object.SetSceneRecursive(parent->gameObject().GetScene());
  object.RefreshActivity(parent ? parent->gameObject().ActiveInHierarchy() : true);
  // Told last, so the callbacks find the new links, pose and scene in place.
  for (Component* c : object.GetComponentsInChildren<Component>(true)) c->OnTransformParentChanged();
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent) t = t->parent;
  return t;
}

Transform* Transform::Find(const std::string& path) const {
  const std::size_t slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (Transform* child : children) {
    if (child->gameObject().name != head) continue;
    if (slash == std::string::npos) return child;
    // Siblings may share a name, so a failed search below one match moves on to the next: for
    // "a/b", a first child "a" without a "b" does not hide a second "a" that has one.
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent)
    if (t == &other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent) {
    // Roots are ordered by creation within their scene.
    const auto roots = gameObject().GetScene()->RootObjects();
    auto it = std::find(roots.begin(), roots.end(), &gameObject());
    return static_cast<int>(it - roots.begin());
  }
  auto& siblings = parent->children;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent) return;
  auto& siblings = parent->children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  // Clamped after the erase, so the top of the range is the number of other siblings: with 3
  // children, index 5 becomes 2, the last place.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent) SetSiblingIndex(static_cast<int>(parent->children.size()) - 1);
}

std::uint64_t Transform::WorldChangeStamp() const {
  std::uint64_t stamp = 0;
  // Touch hands out rising numbers within a thread, so a later change anywhere on the path to the
  // root raises the maximum: own stamp 4, parent 9 and root 2 give 9.
  for (const Transform* t = this; t; t = t->parent) stamp = std::max(stamp, t->changeStamp);
  return stamp;
}

}  // namespace voltrix
