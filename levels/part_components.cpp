/*
 * Keeps per-thread tables of callbacks keyed by name and runs them over the templates of a
 * composed level screen. Registration fills or clears the tables. AttachPartComponents then gives
 * parts and roads their behaviour, and LinkPartsToRunner joins the parts to a runner made later. A
 * lookup that finds no entry is passed over silently, so registration has to come first, on the
 * thread that composes.
 */
#include "levels/part_components.h"

#include <cassert>
#include <map>

#include "platform/core/transform.h"

namespace voltrix {

namespace {

// Registered at start-up by the layer that owns the components, on the thread whose engine
// composes levels (each verification thread of the server registers its own); read while composing.
struct Registry {
  std::map<std::string, PartBuilder> parts;
  std::map<std::string, RunnerLink> runnerLinks;
  std::map<std::string, RoadBuilder> roads;
  std::map<std::string, CarDecorator> cars;
};

Registry& TheRegistry() {
  thread_local Registry registry;
  return registry;
}

// An empty function takes the entry out.
template <class F>
void Set(std::map<std::string, F>& map, const std::string& name, F f) {
  if (f)
    map[name] = std::move(f);
  else
    map.erase(name);
}

}  // namespace

void RegisterPartBuilder(const std::string& kind, PartBuilder builder) {
  Set(TheRegistry().parts, kind, std::move(builder));
}

void RegisterRunnerLink(const std::string& kind, RunnerLink link) {
  Set(TheRegistry().runnerLinks, kind, std::move(link));
}

void RegisterRoadBuilder(const std::string& name, RoadBuilder builder) {
  Set(TheRegistry().roads, name, std::move(builder));
}

void RegisterCarDecorator(const std::string& name, CarDecorator decorator) {
  Set(TheRegistry().cars, name, std::move(decorator));
}

bool HasPartBuilder(const std::string& kind) { return TheRegistry().parts.count(kind) > 0; }

void AttachPartComponents(const PartLinks& links) {
  assert(links.screen && "part components need the composed level screen");
  const Registry& registry = TheRegistry();
  // The whole mechanism list is scanned once per kind, so the order of kinds holds across all
  // pieces. A builder registered under a kind that is not in this list is not run.
  for (const std::string& kind : kMechanismKinds) {
    const auto builder = registry.parts.find(kind);
    if (builder == registry.parts.end()) continue;
    for (const LevelScreen::PartMechanism& each : links.screen->mechanisms) {
      if (each.mechanism.kind != kind) continue;
      GameObject* part = each.part.Get();
      GameObject* owner = each.owner.Get();
      if (part && owner) builder->second(*part, *owner, each.mechanism, links);
    }
  }
  // Every road builder is called for every road, so one that concerns only some roads has to check
  // `road` itself.
  for (const auto& [name, builder] : registry.roads)
    for (const LevelScreen::RoadObject& each : links.screen->roads)
      if (GameObject* road = each.object.Get()) builder(*road, each.road, links);
}

void LinkPartsToRunner(const LevelScreen& screen, GameObject& runner) {
  const Registry& registry = TheRegistry();
  // One pass in list order is enough here, and the owner is not needed.
  for (const LevelScreen::PartMechanism& each : screen.mechanisms) {
    const auto link = registry.runnerLinks.find(each.mechanism.kind);
    if (link == registry.runnerLinks.end()) continue;
    if (GameObject* part = each.part.Get()) link->second(*part, runner);
  }
}

void DecorateCarTemplate(GameObject& car, const PartLinks& links) {
  for (const auto& [name, decorator] : TheRegistry().cars) decorator(car, links);
}

// Searches depth first: an object is tested before its children, and a child's whole subtree
// before the next sibling. With duplicate names a deep match under the first child therefore wins
// over the second child itself.
GameObject* FindInHierarchy(GameObject& root, const std::string& name) {
  if (root.name == name) return &root;
  Transform& t = root.transform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i)
    if (GameObject* found = FindInHierarchy(t.GetChild(i)->gameObject(), name)) return found;
  return nullptr;
}

}  // namespace voltrix
