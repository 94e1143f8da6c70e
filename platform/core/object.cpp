/*
 * Gives objects their ids on construction and takes them back on destruction, through the registry
 * current on the thread. A released slot is reused under a new generation: if slot 3 goes from
 * generation 7 to 8, the id {3, 7} resolves to null.
 */
#include "platform/core/object.h"

namespace voltrix {

namespace {
std::uint32_t NextGeneration() {
  thread_local std::uint32_t last = 0;
  // Generation 0 is reserved for "no object"; skip it on wrap-around.
  if (++last == 0) ++last;
  return last;
}
}  // namespace

ObjectId ObjectRegistry::Register(Object* object) {
  std::uint32_t index;
  if (!freeSlots.empty()) {
    index = freeSlots.back();
    freeSlots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[index].object = object;
  slots[index].generation = NextGeneration();
  return {index, slots[index].generation};
}

// Ignores an id that is empty, out of range or stale, so a slot's newer occupant stays registered
// and a slot is not freed twice.
void ObjectRegistry::Release(ObjectId id) {
  if (id.generation == 0 || id.index >= slots.size()) return;
  Slot& slot = slots[id.index];
  if (slot.generation != id.generation) return;
  slot.object = nullptr;
  slot.generation = 0;
  freeSlots.push_back(id.index);
}

Object::Object() {
  ObjectRegistry* registry = ObjectRegistry::Current();
  assert(registry && "objects are made only while an engine exists");
  id = registry->Register(this);
}

Object::~Object() {
  if (ObjectRegistry* registry = ObjectRegistry::Current()) registry->Release(id);
}

}  // namespace voltrix
