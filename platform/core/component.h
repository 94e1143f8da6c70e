#pragma once
// Components: behaviour attached to a game object, with a lifecycle driven by the engine loop.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/object.h"

namespace voltrix {

class GameObject;
class Transform;
class Routine;
class RoutineHandle;
struct Collision;
class Collider;

/// Behaviour on a game object. Lifecycle: Awake (on first activation), OnEnable, Start (once,
/// before its first update), FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy.
class Component : public Object {
 public:
  ~Component() override;

  /// The object this component is attached to.
  GameObject& gameObject() const { return *owner; }
  /// The owner's transform.
  Transform& transform() const;

  /// Own enabled flag; disabling stops updates but not routines.
  bool Enabled() const { return enabled; }
  /// True from `Destroy` (of it or of its object) until the frame ends and it is gone.
  bool IsBeingDestroyed() const { return destroyPending; }
  void SetEnabled(bool value);
  /// Enabled, and its object active in the hierarchy, and not being destroyed.
  bool IsActiveAndEnabled() const { return activeAndEnabled; }

  // Lifecycle, called by the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The empty defaults tell the loop so, and it stops calling them for this component.
  virtual void FixedUpdate() { idlePasses |= kFixedUpdatePass; }
  virtual void Update() { idlePasses |= kUpdatePass; }
  virtual void LateUpdate() { idlePasses |= kLateUpdatePass; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// Called on every component of a hierarchy whose root changed parent.
  virtual void OnTransformParentChanged() {}

  // Physics callbacks, delivered during a physics step.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

  /// Declares the component's fields in order (for copying references, loading, inspection).
  virtual void VisitFields(FieldVisitor&) {}
  /// A readable type name, for logs and inspection.
  virtual const char* TypeName() const { return "Component"; }

  // Routines owned by this component.
  /// Starts a routine; it runs at once until its first wait.
  RoutineHandle StartRoutine(Routine routine);
  /// Stops one routine of this component.
  void StopRoutine(const RoutineHandle& handle);
  /// Stops every routine of this component.
  void StopAllRoutines();

  // Operations callable by name.
  /// Makes a member operation callable by name (SendMessage, Invoke); copies keep it.
  template <class T>
  void DefineOperation(const std::string& name, void (T::*method)()) {
    operations[name] = [method](Component& self) { (static_cast<T&>(self).*method)(); };
  }
  /// Calls the named operation if this component defines it; true when it did.
  bool SendMessage(const std::string& name);
  bool HasOperation(const std::string& name) const { return operations.count(name) != 0; }

  // Deferred calls by name.
  /// Calls the named operation after `delay` seconds of game time.
  void Invoke(const std::string& name, float delay);
  /// Calls `call` under `name` after `delay` seconds of game time.
  void Invoke(const std::string& name, float delay, std::function<void()> call);
  /// Cancels every pending call under this name.
  void CancelInvoke(const std::string& name);
  /// Cancels every pending call of this component.
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

 protected:
  Component() = default;
  /// Copies only the enabled flag; identity, owner and lifecycle state stay fresh.
  Component(const Component& other)
      : Object(), enabled(other.enabled), operations(other.operations) {}

 private:
  friend class GameObject;
  friend class Engine;
  friend struct Lifecycle;
  friend class RoutineScheduler;
  friend void Destroy(Component* component);

  // Bits of `idlePasses`, as the loop numbers its passes.
  static constexpr std::uint8_t kFixedUpdatePass = 1, kUpdatePass = 2, kLateUpdatePass = 4;

  GameObject* owner = nullptr;
  /// The update passes whose default (empty) this component's class keeps.
  std::uint8_t idlePasses = 0;
  bool enabled = true;
  bool activeAndEnabled = false;
  bool awoken = false;
  bool started = false;
  bool destroyPending = false;
  std::uint64_t creationOrder = 0;
  std::unique_ptr<Component> (*cloner)(const Component&) = nullptr;
  std::map<std::string, std::function<void(Component&)>> operations;
};

/// Marks a component type with its readable name.
#define VOLTRIX_COMPONENT(Type) \
  const char* TypeName() const override { return #Type; }

}  // namespace voltrix
