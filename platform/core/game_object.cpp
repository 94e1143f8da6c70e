/*
 * Builds game objects, attaches and copies their components, carries activity changes down a
 * hierarchy and takes objects apart again. The engine owns the objects; each object owns its
 * components, with the transform at index 0. A component gets Awake and OnEnable while its object
 * is active, then Start from a start pass. Destruction has two stages: Destroy marks and queues,
 * and FinishDestruction later has Lifecycle run the callbacks and free the memory. Creation
 * numbers tie these steps together, because the engine's lists stay sorted by them and are
 * searched that way.
 */
#include "platform/core/game_object.h"

#include <algorithm>
#include <map>

#include "platform/core/engine_state.h"
#include "platform/core/scene.h"

namespace voltrix {

void Lifecycle::Wake(Component& component) {
  if (component.awoken) return;
  component.awoken = true;
  component.Awake();
}

// Queues Start instead of calling it. A component switched off and on before the start pass is
// queued twice; the second entry does nothing because RunStart checks started.
void Lifecycle::Enable(Component& component) {
  if (component.activeAndEnabled) return;
  component.activeAndEnabled = true;
  // Counted before the callback, so a running update pass notices the difference and rebuilds its
  // member lists.
  Engine::Get().State().activityChanges++;
  component.OnEnable();
  if (!component.started) Engine::Get().State().pendingStart.emplace_back(&component);
}

void Lifecycle::Disable(Component& component) {
  if (!component.activeAndEnabled) return;
  component.activeAndEnabled = false;
  Engine::Get().State().activityChanges++;
  component.OnDisable();
}

// A component that is disabled when its turn comes loses its queue entry, but started stays false,
// so the next Enable queues it again.
void Lifecycle::RunStart(Component& component) {
  if (component.started || !component.activeAndEnabled || component.destroyPending ||
      OwnerSceneUnloading(component))
    return;
  // Set first, so that disabling and enabling from inside Start does not queue a second Start.
  component.started = true;
  component.Start();
}

bool Lifecycle::OwnerSceneUnloading(const Component& component) {
  const Scene* scene = component.owner->scene;
  return scene && scene->IsUnloading();
}

void Lifecycle::MarkDestroyPending(GameObject& object) {
  object.destroyPending = true;
  for (auto& c : object.components) c->destroyPending = true;
  Transform& t = object.transform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) MarkDestroyPending(t.GetChild(i)->gameObject());
}

namespace {

void CollectPreOrder(GameObject& object, std::vector<GameObject*>& out) {
  out.push_back(&object);
  Transform& t = object.transform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) CollectPreOrder(t.GetChild(i)->gameObject(), out);
}

// Binary search, valid because entries are appended with rising numbers and compaction keeps their
// order. It gives the first entry not below the number, which need not be a match: among 2, 5 and
// 9, a search for 6 gives 9. Callers must therefore compare the pointer too.
template <class Entries>
auto FindByCreationOrder(Entries& entries, std::uint64_t order) {
  return std::lower_bound(entries.begin(), entries.end(), order,
                          [](const auto& entry, std::uint64_t o) { return entry.creationOrder < o; });
}

void Forget(Engine::Impl& state, Component& c) {
  // Routine entries hold a raw owner pointer, so they must end before the component is freed.
  RoutineScheduler::StopAllOf(state, c);
  c.CancelInvoke();
}

}  // namespace

void Lifecycle::DestroyComponentNow(Engine& engine, Component& component) {
  Engine::Impl& state = engine.State();
  Disable(component);
  if (component.awoken) component.OnDestroy();
  Forget(state, component);
  auto it = FindByCreationOrder(state.behaviours, component.creationOrder);
  // Emptied, not erased: update passes hold indices into this list, so entries may shift only in
  // the later compaction.
  if (it != state.behaviours.end() && it->component == &component) it->component = nullptr;
  state.needsCompaction = true;
  auto& list = component.owner->components;
  // This frees the component, so the reference must not be used afterwards.
  list.erase(std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == &component; }));
}

void Lifecycle::DestroyObjectNow(Engine& engine, GameObject& root) {
  Engine::Impl& state = engine.State();
  std::vector<GameObject*> hierarchy;
  CollectPreOrder(root, hierarchy);
  // Marked again because children or components may have joined since Destroy was called.
  MarkDestroyPending(root);
  // Everything is told before anything is freed, so callbacks can still look at siblings.
  for (GameObject* o : hierarchy)
    for (std::size_t i = 1; i < o->components.size(); ++i) Disable(*o->components[i]);
  for (GameObject* o : hierarchy)
    for (std::size_t i = 1; i < o->components.size(); ++i) {
      Component& c = *o->components[i];
      if (c.awoken) c.OnDestroy();
      Forget(state, c);
    }
  root.transform().DetachFromParent();
  // Walking the pre-order list backwards frees children before parents: A with children B and C is
  // listed A, B, C and freed C, B, A.
  for (auto it = hierarchy.rbegin(); it != hierarchy.rend(); ++it) {
    GameObject* o = *it;
    for (auto& c : o->components) {
      // The transform shares its object's number and is not in behaviours, so its search ends on a
      // later entry or the end; the pointer check leaves that entry alone.
      auto b = FindByCreationOrder(state.behaviours, c->creationOrder);
      if (b != state.behaviours.end() && b->component == c.get()) b->component = nullptr;
    }
    auto slot = FindByCreationOrder(engine.objects, o->creationOrder);
    assert(slot != engine.objects.end() && slot->object.get() == o);
    slot->object.reset();
  }
  state.needsCompaction = true;
}

// The transform does not pass through Wake, Enable or the start queue, so its flags are set by
// hand. This is why loops that run callbacks begin at index 1.
GameObject::GameObject() {
  auto transform = std::unique_ptr<Transform>(new Transform());
  transformComponent = transform.get();
  transform->owner = this;
  transform->awoken = true;
  transform->started = true;
  components.push_back(std::move(transform));
}

GameObject::~GameObject() {
  // Components go in reverse order, the transform last.
  while (!components.empty()) components.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  Engine& engine = Engine::Get();
  Engine::Impl& state = engine.State();
  auto object = std::unique_ptr<GameObject>(new GameObject());
  GameObject* raw = object.get();
  raw->name = std::move(name);
  raw->creationOrder = state.nextCreationOrder++;
  raw->transformComponent->creationOrder = raw->creationOrder;
  raw->transformComponent->activeAndEnabled = true;
  raw->scene = state.activeScene;
  engine.objects.push_back({raw->creationOrder, std::move(object)});
  if (parent) raw->transformComponent->SetParent(parent, false);
  return raw;
}

void GameObject::SetLayer(int value) {
  assert(value >= 0 && value < 32 && "layers are 0..31");
  layer = value;
}

GameObject* GameObject::ParentObject() const {
  Transform* parent = transformComponent->Parent();
  return parent ? &parent->gameObject() : nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Engine::Impl& state = Engine::Get().State();
  Component& c = *component;
  c.owner = this;
  c.creationOrder = state.nextCreationOrder++;
  components.push_back(std::move(component));
  // Registered before Awake runs: a component attached from inside Awake gets a higher number and
  // must come later for the list to stay sorted.
  state.behaviours.push_back({c.creationOrder, &c});
  // On an inactive object the component stays unawoken until RefreshActivity switches the object
  // on.
  if (!activeInHierarchy || destroyPending) return;
  Lifecycle::Wake(c);
  // Awake may have deactivated the object or disabled the component.
  if (c.enabled && activeInHierarchy && !c.destroyPending) Lifecycle::Enable(c);
}

void GameObject::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  GameObject* parent = ParentObject();
  RefreshActivity(parent ? parent->activeInHierarchy : true);
}

void GameObject::RefreshActivity(bool parentActive) {
  const bool now = parentActive && activeSelf;
  // Children depend on this result, so no change here means the whole subtree can be skipped.
  // Setting an object active under an inactive parent ends here: false && true is still false.
  if (now == activeInHierarchy) return;
  activeInHierarchy = now;
  transformComponent->activeAndEnabled = now;
  Engine::Impl& state = Engine::Get().State();
  // Index loops: callbacks may add components or children.
  for (std::size_t i = 1; i < components.size(); ++i) {
    Component& c = *components[i];
    if (c.destroyPending) continue;
    if (now) {
      Lifecycle::Wake(c);
      if (c.enabled && activeInHierarchy) Lifecycle::Enable(c);
    } else {
      Lifecycle::Disable(c);
      // Disable alone leaves routines running; deactivating the object ends them.
      RoutineScheduler::StopAllOf(state, c);
    }
  }
  // Passes the current state, not the earlier result, since a callback above may have switched
  // this object again.
  for (std::size_t i = 0; i < transformComponent->ChildCount(); ++i)
    transformComponent->GetChild(i)->gameObject().RefreshActivity(activeInHierarchy);
}

void GameObject::SetSceneRecursive(Scene* value) {
  scene = value;
  ++sceneMoves;
  for (std::size_t i = 0; i < transformComponent->ChildCount(); ++i)
    transformComponent->GetChild(i)->gameObject().SetSceneRecursive(value);
}

// Null and repeated calls do nothing. Only the top object is queued; its children are marked and
// go with it when the queue is worked off.
void Destroy(GameObject* object) {
  if (!object || object->IsBeingDestroyed()) return;
  Engine::Get().State().pendingDestroyObjects.emplace_back(object);
  Lifecycle::MarkDestroyPending(*object);
}

void Destroy(Component* component) {
  if (!component) return;
  assert(dynamic_cast<Transform*>(component) == nullptr && "a transform goes with its object");
  if (component->gameObject().IsBeingDestroyed() || component->destroyPending) return;
  // Marked at once, like objects: no more updates, and look-ups no longer find it.
  component->destroyPending = true;
  Engine::Get().State().pendingDestroyComponents.emplace_back(component);
}

namespace {

// Copies one object and its children, inactive, recording old id -> new id for remapping.
GameObject* CopyHierarchy(const GameObject& original, Transform* parent,
                          std::map<std::uint64_t, ObjectId>& remap,
                          std::vector<Component*>& copiedComponents) {
  // Index in the upper 32 bits, generation in the lower: index 3, generation 2 gives 12884901890.
  auto key = [](ObjectId id) { return (std::uint64_t(id.index) << 32) | id.generation; };
  GameObject* copy = GameObject::Create(original.name);
  // Keep the root asleep until its whole hierarchy is copied and remapped.
  if (!parent) copy->SetActive(false);
  if (parent) {
    // The child has only its transform here, so this runs no callbacks; its components are added
    // once it is under the sleeping root.
    copy->SetActive(original.ActiveSelf());
    copy->transform().SetParent(parent, false);
  }
  copy->tag = original.tag;
  copy->SetLayer(original.Layer());
  const Transform& from = original.transform();
  Transform& to = copy->transform();
  to.SetLocalPosition(from.LocalPosition());
  to.SetLocalRotation(from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  remap[key(original.Id())] = copy->Id();
  remap[key(from.Id())] = to.Id();
  for (std::size_t i = 1; i < original.Components().size(); ++i) {
    const Component& c = *original.Components()[i];
    if (c.gameObject().IsBeingDestroyed()) continue;
    Component* cloned = copy->CloneComponent(c);
    remap[key(c.Id())] = cloned->Id();
    copiedComponents.push_back(cloned);
  }
  for (std::size_t i = 0; i < from.ChildCount(); ++i)
    CopyHierarchy(from.GetChild(i)->gameObject(), &to, remap, copiedComponents);
  return copy;
}

// Redirects references between copied objects to their copies. A reference to something outside
// the hierarchy has no entry in the map and keeps its target.
class RemapReferences final : public FieldVisitor {
 public:
  explicit RemapReferences(const std::map<std::uint64_t, ObjectId>& remap) : remap(remap) {}
  void OnReference(const char*, ObjectId& id) override {
    auto it = remap.find((std::uint64_t(id.index) << 32) | id.generation);
    if (it != remap.end()) id = it->second;
  }

 private:
  const std::map<std::uint64_t, ObjectId>& remap;
};

}  // namespace

Component* GameObject::CloneComponent(const Component& original) {
  assert(original.cloner && "Instantiate needs copyable components");
  std::unique_ptr<Component> copy = original.cloner(original);
  // Passed on so that a copy can itself be instantiated.
  copy->cloner = original.cloner;
  Component* raw = copy.get();
  Attach(std::move(copy));
  return raw;
}

GameObject* Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
  std::map<std::uint64_t, ObjectId> remap;
  std::vector<Component*> copied;
  GameObject* copy = CopyHierarchy(original, nullptr, remap, copied);
  RemapReferences remapper(remap);
  // Must wait for the whole hierarchy, because a component may refer to an object copied after it.
  for (Component* c : copied) c->VisitFields(remapper);
  if (parent) {
    if (worldPositionStays) {
      // The parentless copy holds only local values, so it first takes the original's world
      // placement, which SetParent is then asked to keep.
      copy->transform().SetPositionAndRotation(original.transform().Position(),
                                               original.transform().Rotation());
    }
    copy->transform().SetParent(parent, worldPositionStays);
  }
  // Done last, so Awake and OnEnable find remapped fields and the final placement.
  copy->SetActive(original.ActiveSelf());
  return copy;
}

GameObject* Instantiate(const GameObject& original, const glm::vec3& position,
                        const glm::quat& rotation, Transform* parent) {
  std::map<std::uint64_t, ObjectId> remap;
  std::vector<Component*> copied;
  GameObject* copy = CopyHierarchy(original, nullptr, remap, copied);
  RemapReferences remapper(remap);
  for (Component* c : copied) c->VisitFields(remapper);
  if (parent) copy->transform().SetParent(parent, false);
  // Set after parenting, so that the new parent's own placement cannot shift the requested one.
  copy->transform().SetPositionAndRotation(position, rotation);
  copy->SetActive(original.ActiveSelf());
  return copy;
}

namespace {
bool Findable(const GameObject* o) {
  return o && o->ActiveInHierarchy() && !o->IsBeingDestroyed() &&
         !(o->GetScene() && o->GetScene()->IsUnloading());
}
}  // namespace

// Returns a separate list in creation order, so the caller may create objects while walking it
// without disturbing the walk.
std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> found;
  for (const auto& slot : Engine::Get().Objects())
    if (Findable(slot.object.get()) && slot.object->tag == tag) found.push_back(slot.object.get());
  return found;
}

// The oldest match wins, because slots are in creation order.
GameObject* FindWithTag(const std::string& tag) {
  for (const auto& slot : Engine::Get().Objects())
    if (Findable(slot.object.get()) && slot.object->tag == tag) return slot.object.get();
  return nullptr;
}

GameObject* Find(const std::string& name) {
  for (const auto& slot : Engine::Get().Objects())
    if (Findable(slot.object.get()) && slot.object->name == name) return slot.object.get();
  return nullptr;
}

}  // namespace voltrix
