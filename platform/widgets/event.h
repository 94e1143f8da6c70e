#pragma once
// Widget events: listeners bound to a component survive copying (their target is remapped like
// any other reference), so a copied command line calls its own copy, not the template's.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/fields.h"

namespace voltrix {

/// An event with listeners of the form `void(Args...)`.
template <class... Args>
class Event {
 public:
  Event() = default;
  /// Copies keep the bound listeners (their targets remap with the copy) and drop plain ones,
  /// whose captures belong to whoever added them.
  Event(const Event& other) : bound(other.bound) {}
  Event& operator=(const Event& other) {
    if (this != &other) {
      bound = other.bound;
      plain.clear();
    }
    return *this;
  }

  /// Calls `method` on `target` with the event's arguments.
  template <class T>
  void AddListener(T* target, void (T::*method)(Args...)) {
    bound.push_back({Handle<Component>(target), [method](Component& c, Args... args) {
                       (static_cast<T&>(c).*method)(args...);
                     }});
  }
  /// Calls `call(target, args...)`; `call` must capture nothing that points at objects.
  template <class T, class F>
  void AddBoundListener(T* target, F call) {
    bound.push_back({Handle<Component>(target), [call](Component& c, Args... args) {
                       call(static_cast<T&>(c), args...);
                     }});
  }
  /// A plain listener; it stays with this event and is not carried to copies.
  void AddListener(std::function<void(Args...)> call) { plain.push_back(std::move(call)); }
  void RemoveAllListeners() {
    bound.clear();
    plain.clear();
  }
  std::size_t ListenerCount() const { return bound.size() + plain.size(); }

  /// Calls every listener in the order added (bound ones first); listeners whose target is
  /// gone are skipped.
  void Invoke(Args... args) const {
    const std::vector<Bound> boundNow = bound;
    const std::vector<std::function<void(Args...)>> plainNow = plain;
    for (const Bound& b : boundNow)
      if (Component* target = b.target.Get()) b.call(*target, args...);
    for (const auto& call : plainNow) call(args...);
  }

  /// Declares the bound targets as references, so copying remaps them.
  void VisitFields(FieldVisitor& v, const char* name) {
    for (Bound& b : bound) Field(v, name, b.target);
  }

 private:
  struct Bound {
    Handle<Component> target;
    std::function<void(Component&, Args...)> call;
  };
  std::vector<Bound> bound;
  std::vector<std::function<void(Args...)>> plain;
};

}  // namespace voltrix
