/*
 * Reports on levels in two independent ways. LevelListReport reads only the content and turns it
 * into JSON text, without an engine or any objects. RenderRoad composes a whole level screen in an
 * engine of its own, starts the track builder, asks it for one road and steps frames until the
 * road is built and revealed, then draws it. There the order of steps matters, because the builder
 * reads its flags and selection as the frames run.
 */
#include "levels/level_report.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "levels/level_content.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"

namespace voltrix {

namespace {

// The float as its shortest text reads it (7.6, not 7.599999904632568 of its double).
double Shortest(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  double out = 0.0;
  std::from_chars(text, end, out);
  return out;
}

}  // namespace

std::string LevelListReport(const GameContent& content) {
  using nlohmann::json;
  json packs = json::array();
  for (std::size_t p = 0; p < content.packs.size(); ++p) {
    const PackContent& pack = content.packs[p];
    json roads = json::array();
    for (std::size_t r = 0; r < pack.roads.size(); ++r) {
      const RoadContent& road = pack.roads[r];
      // A braced list whose entries are all pairs led by a string becomes a JSON object. Its keys
      // are stored sorted, so the output does not follow the order written here. `at` throws if
      // levelGoal has no name in the table.
      roads.push_back({{"index", r},
                       {"name", road.name},
                       {"goal", kGoalKindNames.at(static_cast<std::size_t>(road.levelGoal))},
                       {"goalTime", Shortest(road.goalTime)},
                       {"goalCommands", Shortest(road.goalCommands)},
                       {"forceVehicleType", road.forceVehicleType},
                       {"pieces", road.pieces},
                       {"reference", {{"vehicle", road.reference.vehicle}, {"program", road.reference.program}}}});
    }
    packs.push_back({{"index", p},
                     {"name", pack.objectName},
                     {"packName", pack.packName},
                     {"awardRequirement", pack.awardRequirement},
                     {"vehicleReward", pack.vehicleReward},
                     {"roads", std::move(roads)}});
  }
  json vehicles = json::array();
  for (std::size_t v = 0; v < content.vehicles.vehicles.size(); ++v) {
    const VehicleEntryContent& vehicle = content.vehicles.vehicles[v];
    vehicles.push_back({{"index", v},
                        {"name", vehicle.name},
                        {"type", vehicle.type},
                        {"starUnlockAmount", vehicle.starUnlockAmount},
                        {"howToUnlock", vehicle.howToUnlock}});
  }
  const json report = {{"packs", std::move(packs)},
                       {"vehicles", std::move(vehicles)},
                       {"trackPieces", content.pieces.size()},
                       {"accessories", content.accessories.size()}};
  // Writes one line and leaves non-ASCII text as it is. With `replace`, a name holding invalid
  // UTF-8 gets substitute characters, where the default handler would throw and lose the whole
  // report.
  return report.dump(-1, ' ', false, json::error_handler_t::replace);
}

RoadPicture RenderRoad(const GameContent& content, int pack, int road, Renderer& renderer,
                       int width, int height) {
  if (pack < 0 || pack >= static_cast<int>(content.packs.size()))
    return {{}, "there is no pack " + std::to_string(pack) + " (0.." +
                    std::to_string(content.packs.size() - 1) + ")"};
  const auto& roads = content.packs[static_cast<std::size_t>(pack)].roads;
  if (road < 0 || road >= static_cast<int>(roads.size()))
    return {{}, "pack " + std::to_string(pack) + " has no road " + std::to_string(road) + " (0.." +
                    std::to_string(roads.size() - 1) + ")"};
  Engine engine;
  Physics::Install(engine);
  // Keeps physics from stepping by itself during the frames below, so bodies on the road stay
  // where they were placed for the picture.
  Physics::SetAutoSimulation(false);
  // The camera frames with the picture's proportions.
  Screen::SetSize(width, height);
  LevelScreen screen = ComposeLevelScreen(content);
  TrackBuilder* builder = screen.builder;
  // Composed, not started from the store: the road asked for is shown.
  builder->simpleLoad = true;
  // Activated only now, with simpleLoad already set; the single frame below lets the builder start
  // before the flag is cleared and a road is chosen.
  builder->gameObject().SetActive(true);
  HeadlessDriver driver(engine, 60.0f);
  driver.RunFrames(1);
  builder->simpleLoad = false;
  builder->selectedPack = pack;
  builder->selectedRoad = road;
  builder->BuildRoad(SceneManager::Main(), false);
  // The limit turns a build that never finishes into an error instead of an endless loop.
  if (!driver.RunUntil([&] { return !builder->building; }, 120))
    return {{}, "the road was not built"};
  // Past the framing and the whole reveal: from the floor to 10 above the highest piece.
  const float reveal = (builder->maxHeight + 10.0f - builder->lowHeight - builder->floorHeight) /
                       builder->scanSpeed;
  // Seconds become frames at the driver's rate of 60, plus 12 spare ones. With maxHeight 12,
  // lowHeight 2, floorHeight 0 and scanSpeed 10, the reveal takes 20 / 10 = 2 seconds, so 132
  // frames run.
  driver.RunFrames(static_cast<int>(reveal * 60.0f) + 12);
  return {renderer.RenderImage(width, height), {}};
}

}  // namespace voltrix
