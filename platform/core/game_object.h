#pragma once
// Game objects: a named, tagged node of the scene graph with a transform and components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace voltrix {

class Scene;

/// A node of the scene graph. Active in the hierarchy only when it and all its parents are.
class GameObject : public Object {
 public:
  /// Creates an object in the active scene, or under `parent` (in the parent's scene).
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  std::string name;
  /// A label by which the game finds or classifies objects; "Untagged" by default.
  std::string tag = "Untagged";

  /// Physics layer, 0..31.
  int Layer() const { return layer; }
  void SetLayer(int value);
  bool CompareTag(const std::string& value) const { return tag == value; }

  bool ActiveSelf() const { return activeSelf; }
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  /// Sets the own active flag; the hierarchy's components are enabled or disabled to match.
  void SetActive(bool value);

  Transform& transform() { return *transformComponent; }
  const Transform& transform() const { return *transformComponent; }
  /// The scene this object belongs to.
  Scene* GetScene() const { return scene; }
  /// True once Destroy was asked for this object or one of its parents.
  bool IsBeingDestroyed() const { return destroyPending; }

  /// Adds a component; it wakes at once if this object is active in the hierarchy.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    if constexpr (std::is_copy_constructible_v<T>) {
      raw->cloner = [](const Component& c) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(c));
      };
    }
    Attach(std::move(component));
    return raw;
  }

  /// The first component of type T on this object, or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components)
      if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->destroyPending) return typed;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components)
      if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->destroyPending) out.push_back(typed);
    return out;
  }
  /// Depth first through this object and its children; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitHierarchy(includeInactive, [&](const GameObject& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitHierarchy(includeInactive, [&](const GameObject& o) {
      for (T* c : o.GetComponents<T>()) out.push_back(c);
      return true;
    });
    return out;
  }
  /// This object, then its parents upwards.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->ParentObject())
      if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  /// Every component in attachment order (the transform first).
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

  /// Attaches a copy of another object's component (Instantiate's building block).
  Component* CloneComponent(const Component& original);

  /// Position among all objects ever created; decides update and find order.
  std::uint64_t CreationOrder() const { return creationOrder; }

  /// A number that changes whenever an existing object moves to another scene (on this thread).
  static std::uint64_t SceneMoves() { return sceneMoves; }

 private:
  friend class Engine;
  friend struct Lifecycle;
  friend class Transform;
  friend class SceneManager;
  GameObject();

  void Attach(std::unique_ptr<Component> component);
  GameObject* ParentObject() const;
  // Visits self and children depth first; the visitor returns false to stop.
  template <class F>
  bool VisitHierarchy(bool includeInactive, F&& visit) const;
  void RefreshActivity(bool parentActive);
  void SetSceneRecursive(Scene* value);

  static inline thread_local std::uint64_t sceneMoves = 0;

  std::vector<std::unique_ptr<Component>> components;
  Transform* transformComponent = nullptr;
  Scene* scene = nullptr;
  int layer = 0;
  bool activeSelf = true;
  bool activeInHierarchy = true;
  bool destroyPending = false;
  std::uint64_t creationOrder = 0;
};

template <class F>
bool GameObject::VisitHierarchy(bool includeInactive, F&& visit) const {
  if (!includeInactive && !activeInHierarchy) return true;
  if (!visit(*this)) return false;
  for (std::size_t i = 0; i < transformComponent->ChildCount(); ++i)
    if (!transformComponent->GetChild(i)->gameObject().VisitHierarchy(includeInactive, visit))
      return false;
  return true;
}

/// Asks for the object (and its children) to be destroyed at the end of the frame.
void Destroy(GameObject* object);
/// Activates or deactivates the object, when it still exists.
inline void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.Get()) o->SetActive(shown);
}
/// Asks for one component to be destroyed at the end of the frame.
void Destroy(Component* component);
/// Deep-copies a template hierarchy with every component's fields; references that point
/// inside the copy are remapped to the copy, references outside are kept.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
/// Copies at a world pose, optionally under a parent.
GameObject* Instantiate(const GameObject& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent = nullptr);
/// Active objects with this tag, in creation order.
std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);
/// The first active object with this tag, in creation order, or null.
GameObject* FindWithTag(const std::string& tag);
/// The first active object with this name, in creation order, or null.
GameObject* Find(const std::string& name);

}  // namespace voltrix
