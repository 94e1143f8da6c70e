/*
 * Loads the game's content, gives its roads one running number across the packs, and answers
 * questions about roads, vehicles, commands and dates from it. The loader fills a new catalogue
 * completely before handing it out as a pointer to const, so the query methods only read what it
 * built. The two problem checks stop at the first rule broken and return its sentence, or nothing
 * when the input passes. The day helpers at the end hold no catalogue state and turn a moment into
 * a calendar date.
 */
#include "server/server_catalogue.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "content/vehicle_content.h"
#include "online/online_wire.h"
#include "platform/util/number_text.h"
#include "platform/util/random.h"

namespace voltrix::server {

// On any error the returned catalogue pointer stays null and the half-filled object is dropped.
Catalogue::Read Catalogue::Load(const std::filesystem::path& folder) {
  Read read;
  const std::filesystem::path used = folder.empty() ? ContentFolder() : folder;
  GameContentRead content = LoadGameContent(used);
  if (!content.content) return read.error = content.error, read;
  auto catalogue = std::make_shared<Catalogue>();
  catalogue->content = std::move(*content.content);
  catalogue->folder = used;
  // Counting starts at 1, so a loaded catalogue never shares the 0 of a default-made one. The
  // counter is atomic because loads may run on several threads.
  static std::atomic<std::uint64_t> serials{0};
  catalogue->serial = ++serials;
  int index = 0;
  for (std::size_t p = 0; p < catalogue->content.packs.size(); ++p) {
    const PackContent& pack = catalogue->content.packs[p];
    for (std::size_t r = 0; r < pack.roads.size(); ++r) {
      // The index runs on across packs: after a first pack of 3 roads, the next pack's road 0 gets
      // index 3. It therefore equals the road's position in the list.
      CatalogueRoad road{index++, static_cast<int>(p), static_cast<int>(r), pack.roads[r].name,
                         ServiceRoadName(pack.roads[r].name)};
      // Two roads the game would send alike could never be told apart in an upload.
      if (catalogue->FindRoad(road.wireName))
        return read.error = "two roads are both sent as \"" + road.wireName + "\"", read;
      // Added only after the lookup above, or the road would clash with itself.
      catalogue->roads.push_back(std::move(road));
    }
  }
  if (catalogue->roads.empty()) return read.error = "the content has no roads", read;
  read.catalogue = std::move(catalogue);
  return read;
}

// The pointer leads into this catalogue's own list, so it must not outlive the catalogue.
const CatalogueRoad* Catalogue::FindRoad(std::string_view wireName) const {
  for (const CatalogueRoad& road : roads)
    if (road.wireName == wireName) return &road;
  return nullptr;
}

int Catalogue::VehicleTypes() const { return static_cast<int>(content.vehicles.vehicletypes.size()); }

std::optional<std::string> Catalogue::VehicleProblem(int vehicle, int vehicleType) const {
  const auto& vehicles = content.vehicles.vehicles;
  // The range checks must come before the vehicle is used as an index below.
  if (vehicle < 0 || vehicle >= static_cast<int>(vehicles.size())) return "vehicle is not in the catalogue";
  if (vehicleType < 0 || vehicleType >= VehicleTypes()) return "vehicleType is not a vehicle class";
  if (vehicles[static_cast<std::size_t>(vehicle)].type != vehicleType)
    return "vehicle " + std::to_string(vehicle) + " is not of vehicleType " + std::to_string(vehicleType);
  return std::nullopt;
}

// Commands are numbered from 1 in the sentences, and an empty list passes.
std::optional<std::string> Catalogue::ProgramProblem(const CarProgramList& commands) const {
  const ProgramContent& rules = content.programs;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const CarProgram& command = commands[i];
    const std::string which = "command " + std::to_string(i + 1);
    if (command.programType < 0 || command.programType >= static_cast<int>(rules.programTypes.size()))
      return which + " has no such command type";
    const CommandTypeContent& entry = rules.programTypes[static_cast<std::size_t>(command.programType)];
    if (command.type != entry.type) return which + " drives another control than its command type";
    // The editor's amounts are float products; their 7-digit text may read back one bit off.
    const auto offered = [&](float product) {
      // Both comparisons are exact: the amount is the product itself or what its text reads back
      // as. If that text did not parse, the fallback repeats the first comparison.
      return command.amount == product || command.amount == ParseFloat(FormatGeneral(product)).value_or(product);
    };
    // With a maxStrength of 100, a command with strength may carry 100, about 66 or about 33; one
    // without may carry only 100.
    const bool allowed = entry.hasStrength ? offered(entry.maxStrength) || offered(entry.maxStrength * 0.66f) ||
                                                 offered(entry.maxStrength * 0.33f)
                                           : offered(entry.maxStrength);
    if (!allowed) return which + " has an amount its command type does not offer";
    // Written as a negation so that a NaN time is refused too.
    if (!(command.time > 0.0f) || command.time > rules.maxTime)
      return which + " lasts longer than the longest command or not at all";
  }
  return std::nullopt;
}

int Catalogue::DailyRoad(int year, int month, int day) const {
  const std::string seedText = std::to_string(day) + std::to_string(month) + std::to_string(year);
  // 31122026 fits in an int; the seed text of any year before 10000 does.
  Random random(static_cast<std::int32_t>(std::stol(seedText)));
  // The pack must be drawn first: the second draw's range is that pack's road count, and swapping
  // them would change every day's road.
  const int pack = random.Range(0, static_cast<int>(content.packs.size()));
  const int road = random.Range(0, static_cast<int>(content.packs[static_cast<std::size_t>(pack)].roads.size()));
  for (const CatalogueRoad& each : roads)
    if (each.pack == pack && each.road == road) return each.index;
  return 0;
}

std::string ChallengeDay::Id() const { return std::to_string(day) + ":" + std::to_string(month); }

ChallengeDay DayAt(std::chrono::system_clock::time_point when, int offsetMinutes) {
  using namespace std::chrono;
  // Flooring, unlike a cast, also rounds down for times before 1970. With an offset of 60, 23:30
  // UTC on the 16th becomes 00:30 on the 17th.
  const auto shifted = floor<days>(when + minutes(offsetMinutes));
  const year_month_day date{sys_days(shifted)};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

}  // namespace voltrix::server
