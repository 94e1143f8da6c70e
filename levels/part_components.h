#pragma once
// Behaviours of moving and special parts (platforms, stoppers, poles, hung parts, targets,
// exploders, spawners) attach to the built templates through builders registered here by kind
// name, so the level screen's composition does not need to know the components themselves
// (they live in a layer above the levels, beside the program runner they register with).
// The same goes for what a road's own object carries (its scripted car's program) and for what
// every car template carries (what happens to a car that falls onto the floor).
#include <functional>
#include <string>

#include "content/content_loader.h"
#include "levels/level_content.h"
#include "platform/core/game_object.h"

namespace voltrix {

/// What the builders may refer to.
struct PartLinks {
  /// The checked content the level screen was composed from.
  const GameContent* content = nullptr;
  /// The composed level screen (its builder, camera, materials by finish).
  const LevelScreen* screen = nullptr;
};

/// Attaches the behaviour `mechanism` to `part`, the template object of the primitive that
/// lists it; `owner` is the piece or accessory template the part belongs to.
using PartBuilder =
    std::function<void(GameObject& part, GameObject& owner, const MechanismContent& mechanism, const PartLinks& links)>;
/// Points a built part's behaviour at the program runner (the object that carries it), which
/// steps the run's per-step scripts; the runner is made after the level screen.
using RunnerLink = std::function<void(GameObject& part, GameObject& runner)>;
/// Gives a road's object what its content asks for (a scripted car's program, ...).
using RoadBuilder = std::function<void(GameObject& roadObject, const RoadContent& road, const PartLinks& links)>;
/// Adds to a car template what every car of a run carries.
using CarDecorator = std::function<void(GameObject& car, const PartLinks& links)>;

/// Registers (or replaces) the builder of one mechanism kind. Here and below, an empty function
/// takes the registration out.
void RegisterPartBuilder(const std::string& kind, PartBuilder builder);
/// Registers (or replaces) the runner link of one mechanism kind.
void RegisterRunnerLink(const std::string& kind, RunnerLink link);
/// Registers (or replaces) a road builder and a car decorator under a name; they run in name
/// order.
void RegisterRoadBuilder(const std::string& name, RoadBuilder builder);
void RegisterCarDecorator(const std::string& name, CarDecorator decorator);
/// Whether a builder of that kind is registered.
bool HasPartBuilder(const std::string& kind);

/// Runs the registered builders over every mechanism the screen's templates recorded (kind by
/// kind in `kMechanismKinds` order, so a stopper finds the platform it holds already built),
/// then the road builders over every road. Kinds without a builder are left as plain parts.
/// The level screen's composition calls it; the templates are inactive then.
void AttachPartComponents(const PartLinks& links);

/// Runs the runner links over every mechanism of the screen, in composition order.
void LinkPartsToRunner(const LevelScreen& screen, GameObject& runner);

/// Runs every car decorator on `car` (a template, inactive).
void DecorateCarTemplate(GameObject& car, const PartLinks& links);

/// The first object named `name` in `root`'s hierarchy (`root` included, inactive ones too),
/// or null.
GameObject* FindInHierarchy(GameObject& root, const std::string& name);

}  // namespace voltrix
