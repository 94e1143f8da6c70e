#pragma once
// Identity of engine objects and the weak handles that refer to them across lifetimes.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace voltrix {

/// Identity of a live engine object: a slot index and the slot's generation (0 means none).
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

class Object;

/// Slot table mapping ids to live objects. Every registration takes a fresh generation from one
/// process-wide counter, so an id held after its object is gone (even from an engine that has
/// since been replaced by another) resolves to null.
class ObjectRegistry {
 public:
  /// Gives the object a fresh id.
  ObjectId Register(Object* object);
  /// Frees the id; every handle to it reads null from now on.
  void Release(ObjectId id);
  /// The live object with this id, or null.
  Object* Resolve(ObjectId id) const {
    if (id.generation == 0 || id.index >= slots.size()) return nullptr;
    const Slot& slot = slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
  }
  /// The registry that handles resolve against (the running engine's on this thread).
  static ObjectRegistry*& Current() {
    thread_local ObjectRegistry* current = nullptr;
    return current;
  }

 private:
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 0;  // 0 while free
  };
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
};

/// Base of everything a handle can point at: game objects, components, scenes.
class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  /// This object's identity while it lives.
  ObjectId Id() const { return id; }

 protected:
  Object();

 private:
  ObjectId id;
};

/// A weak reference: reads as null once its target is destroyed. Never dangles.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : id(target ? static_cast<const Object*>(target)->Id() : ObjectId{}) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Handle(const Handle<U>& other) : Handle(other.Get()) {}

  /// The target, or null once it is destroyed.
  T* Get() const {
    ObjectRegistry* registry = ObjectRegistry::Current();
    return registry ? static_cast<T*>(registry->Resolve(id)) : nullptr;
  }
  T* operator->() const {
    T* target = Get();
    assert(target && "dereferencing a handle whose target is gone");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Handle& other) const { return Get() == other.Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* other) const { return Get() == other; }
  /// The raw id, for remapping copied references.
  ObjectId& RawId() { return id; }
  const ObjectId& RawId() const { return id; }

 private:
  ObjectId id;
};

}  // namespace voltrix
