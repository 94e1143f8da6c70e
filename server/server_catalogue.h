#pragma once
// What this server knows of the game: its roads numbered across the packs, its vehicles and
// their classes, and the editor's rules for commands, all read from the game's own content.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_loader.h"
#include "programs/car_program.h"

namespace voltrix::server {

/// One road of the catalogue.
struct CatalogueRoad {
  /// Global road index: pack 0's roads first, then pack 1's, and so on.
  int index = 0;
  int pack = 0;
  int road = 0;
  std::string name;
  /// The name as the game sends it: every apostrophe removed.
  std::string wireName;
};

/// The game's content as the services use it.
class Catalogue {
 public:
  /// Reads the content folder (the game's own when empty); the error names the file and field.
  struct Read;
  [[nodiscard]] static Read Load(const std::filesystem::path& folder);

  const GameContent& Content() const { return content; }
  const std::vector<CatalogueRoad>& Roads() const { return roads; }
  /// The road whose name without apostrophes is `wireName` exactly, or null.
  const CatalogueRoad* FindRoad(std::string_view wireName) const;
  /// Number of vehicle classes.
  int VehicleTypes() const;
  /// The content folder the catalogue was read from (the verifier reads the same).
  const std::filesystem::path& Folder() const { return folder; }
  /// Tells catalogues apart for the life of the process, also one loaded where a freed one was.
  std::uint64_t Serial() const { return serial; }

  /// Why `vehicle` cannot be the upload's vehicle of class `vehicleType`, or empty.
  std::optional<std::string> VehicleProblem(int vehicle, int vehicleType) const;
  /// Why `commands` could not have been written with the game's editor, or empty: each
  /// command's entry exists and drives its control, its amount is one the entry offers (full,
  /// 0.66 or 0.33 of full strength; full only without strength), its time above 0 and at most
  /// the longest command time.
  std::optional<std::string> ProgramProblem(const CarProgramList& commands) const;

  /// The day's road, as the offline daily challenge draws it, over every pack: the generator
  /// seeded with day, month and year written one after another (17122026), a pack drawn, then
  /// a road of it. The same on every instance for the same date.
  int DailyRoad(int year, int month, int day) const;

 private:
  GameContent content;
  std::vector<CatalogueRoad> roads;
  std::filesystem::path folder;
  std::uint64_t serial = 0;
};

struct Catalogue::Read {
  std::shared_ptr<const Catalogue> catalogue;
  std::string error;
};

/// The calendar day a challenge belongs to: the UTC date shifted by `offsetMinutes`.
struct ChallengeDay {
  int year = 1970, month = 1, day = 1;
  /// "day:month", unpadded ("17:12", "5:3").
  std::string Id() const;
};
ChallengeDay DayAt(std::chrono::system_clock::time_point when, int offsetMinutes);

}  // namespace voltrix::server
