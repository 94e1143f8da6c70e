#pragma once
// House runs: what every road and vehicle class starts with, so a player asking for an
// opponent meets one. A road's reference solution is written for one car; a class that is
// faster, slower or steers less goes past the finish or off the road with it. For those, a small
// search derives a program of the class from the reference (its command times stretched or
// shrunk, its steering and braking held longer or shorter, its steering harder or softer, its
// throttle softer), driven through the
// real run core, and keeps the first one that completes the road. The search is made once,
// offline (`voltrix-house-runs`), into the content's house_runs.json; the server drives each
// listed program again when it seeds its database and keeps only those that still complete.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "server/server_catalogue.h"

namespace voltrix::server {

/// A road and class's house program: the vehicle of the class it is driven with and the text.
struct HouseProgram {
  /// The road's name as the game sends it.
  std::string road;
  int vehicleType = 0;
  int vehicle = 0;
  std::string program;
};

/// The first `limit` programs the search tries for `vehicleType` on `road`, nearest to the
/// road's reference solution first; the reference itself comes first. Each is
/// one the game's editor can write (amounts it offers, times of tenths of a second within the
/// longest command, at most 64 commands).
std::vector<std::string> HouseCandidates(const Catalogue& catalogue, const CatalogueRoad& road, int vehicleType,
                                         std::size_t limit);

/// Searches, on this thread, the first of at most `maxTries` candidates per vehicle that a
/// vehicle of the class (the road's imposed vehicle only, when it has one) completes the road
/// with; empty when none does.
std::optional<HouseProgram> DeriveHouseProgram(const Catalogue& catalogue, const CatalogueRoad& road, int vehicleType,
                                               int maxTries);

/// The file of house programs in a content folder.
std::filesystem::path HouseProgramFile(const std::filesystem::path& contentFolder);

/// Reads a house program file; a missing file is an empty list, a damaged one an error.
struct HouseProgramsRead {
  std::vector<HouseProgram> programs;
  std::string error;
};
HouseProgramsRead ReadHousePrograms(const std::filesystem::path& file);

/// Writes the list (one entry a line, in road and class order), replacing the file.
[[nodiscard]] bool WriteHousePrograms(const std::filesystem::path& file, const std::vector<HouseProgram>& programs);

}  // namespace voltrix::server
