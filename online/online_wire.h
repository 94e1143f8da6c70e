#pragma once
// The texts exchanged with the game's web services, both directions, as pure locale-free
// functions: what the game sends, what the services answer, and how either side reads the other.
//
// Daily challenge reply:  "roadIndex;challengeId" (further fields are ignored). The road index
//   counts the roads of every pack in catalogue order; the identifier is the same for every
//   request of one challenge day ("5:3" on 5 March).
// Opponent request:       road (the road's name without apostrophes), vehicleType.
// Opponent reply:         "name;vehicle;totalTime;runTime;program", or the empty text when no run
//   is recorded. Names never contain ";" (a service refuses them), programs never do.
// Upload form:            road, userName, vehicle, vehicleType, totalTime, runTime, program, in
//   that order; times in the general number form of program text ("75.5", "31.25").
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voltrix {

/// A road's name as the services know it: every apostrophe removed ("Sam's Jump" -> "Sams Jump").
std::string ServiceRoadName(std::string_view roadName);

/// The day's challenge as the daily service names it.
struct DailyChallengeReply {
  /// Global road index: pack 0's roads first, then pack 1's, and so on.
  int roadIndex = 0;
  /// The day's identifier, stored as received.
  std::string challengeId;
};

/// The daily reply text for `roadIndex` and `challengeId`.
std::string WriteDailyReply(int roadIndex, std::string_view challengeId);

/// What reading a daily reply gives: the reply, or why it cannot be used.
struct DailyReplyRead {
  std::optional<DailyChallengeReply> reply;
  /// "has 1 field, needs 2" or "field 1 (road index) is not a whole number".
  std::string reason;
};
/// Reads a daily reply: at least two fields split at ";", field 1 a whole number of at least 0.
[[nodiscard]] DailyReplyRead ReadDailyReply(std::string_view text);

/// A road's place in the catalogue.
struct RoadPlace {
  int pack = 0;
  int road = 0;
  bool operator==(const RoadPlace&) const = default;
};
/// The pack and road of global index `index`, given each pack's road count in catalogue order;
/// empty when the index is below 0 or beyond the last road of the last pack.
std::optional<RoadPlace> LocateGlobalRoad(int index, const std::vector<int>& packRoadCounts);
/// The global index of `place` (the inverse of LocateGlobalRoad; -1 for a place not in the catalogue).
int GlobalRoadIndex(RoadPlace place, const std::vector<int>& packRoadCounts);

/// A recorded run of another player, as the opponent service hands it out.
struct OpponentRun {
  std::string name;
  /// The vehicle's catalogue index.
  int vehicle = 0;
  /// Writing plus running, in seconds.
  float totalTime = 0;
  /// Running alone, in seconds.
  float runTime = 0;
  /// Program text.
  std::string program;
  bool operator==(const OpponentRun&) const = default;
};

/// The built-in opponent raced when the service has no recorded run: "Free Win" in vehicle 4,
/// total 1000 s, run 10 s, one throttle command; any race finished within 1000 s beats it.
OpponentRun FreeWinOpponent();

/// How an opponent reply reads.
enum class OpponentReplyKind {
  /// Five fields, fields 2 to 4 numbers: a recorded run.
  Opponent,
  /// No run recorded: the empty reply, or any reply without five fields whose first field is empty.
  FreeWin,
  /// Anything else: a reply that is not five fields although its first field is not empty, or
  /// whose vehicle or times are not numbers.
  Corrupted,
};
struct OpponentReply {
  OpponentReplyKind kind = OpponentReplyKind::Corrupted;
  /// The run (the Free Win opponent for FreeWin; empty for Corrupted).
  OpponentRun run;
};
/// Reads an opponent reply.
[[nodiscard]] OpponentReply ReadOpponentReply(std::string_view text);
/// The opponent reply text of `run`, times in the general number form.
std::string WriteOpponentReply(const OpponentRun& run);

/// A form field: name and value.
using WireField = std::pair<std::string, std::string>;

/// A finished race as uploaded.
struct UploadedRun {
  /// The road's name (apostrophes are removed when the form is written).
  std::string road;
  std::string userName;
  int vehicle = 0;
  int vehicleType = 0;
  float totalTime = 0;
  float runTime = 0;
  std::string program;
};
/// The upload form of `run`, fields in the services' order.
std::vector<WireField> UploadForm(const UploadedRun& run);
/// The opponent request form for a road and vehicle type.
std::vector<WireField> OpponentRequestForm(std::string_view roadName, int vehicleType);

/// The most characters a race name may have.
inline constexpr int kMaxRaceNameCharacters = 24;
/// Why the services would refuse `name` as a race name, as a sentence for the player; empty
/// when they take it: 1 to 24 characters of valid UTF-8, no control character, no ";" and no
/// ":" (either would break the replies that carry the name).
std::string RaceNameProblem(std::string_view name);

}  // namespace voltrix
