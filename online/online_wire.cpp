/*
 * Turns the services' semicolon-separated texts and form fields into the game's structs and back,
 * and converts a road index counted across packs to a pack and road and back. The readers split
 * first and parse numbers second, and report bad input through their return value: an empty
 * optional with a reason, or a reply kind. The writers join fields without escaping, so they
 * depend on names that pass RaceNameProblem. Nothing here keeps state, so the functions can be
 * called in any order.
 */
#include "online/online_wire.h"

#include "platform/util/number_text.h"
#include "programs/program_text.h"

namespace voltrix {

std::string ServiceRoadName(std::string_view roadName) {
  std::string name;
  name.reserve(roadName.size());
  for (char c : roadName) {
    if (c != '\'') name += c;
  }
  return name;
}

std::string WriteDailyReply(int roadIndex, std::string_view challengeId) {
  return std::to_string(roadIndex) + ";" + std::string(challengeId);
}

DailyReplyRead ReadDailyReply(std::string_view text) {
  const std::vector<std::string_view> fields = SplitText(text, ';');
  if (fields.size() < 2) {
    return {std::nullopt, "has " + std::to_string(fields.size()) + " field" +
                              (fields.size() == 1 ? "" : "s") + ", needs 2"};
  }
  const std::optional<int> index = ParseInt(fields[0]);
  // A negative number parses but is refused with the same reason as text that does not parse.
  if (!index || *index < 0) return {std::nullopt, "field 1 (road index) is not a whole number"};
  return {DailyChallengeReply{*index, std::string(fields[1])}, ""};
}

std::optional<RoadPlace> LocateGlobalRoad(int index, const std::vector<int>& packRoadCounts) {
  if (index < 0) return std::nullopt;
  int before = 0;
  for (std::size_t pack = 0; pack < packRoadCounts.size(); ++pack) {
    // With counts {3, 4} and index 5, pack 0 ends at 3, so `before` becomes 3 and 5 < 7 gives pack
    // 1, road 2. A pack with no roads never matches, because `index` is at least `before` here.
    if (index < before + packRoadCounts[pack]) {
      return RoadPlace{static_cast<int>(pack), index - before};
    }
    before += packRoadCounts[pack];
  }
  return std::nullopt;
}

int GlobalRoadIndex(RoadPlace place, const std::vector<int>& packRoadCounts) {
  // The pack must be checked first: the next line uses it as an unchecked subscript.
  if (place.pack < 0 || place.pack >= static_cast<int>(packRoadCounts.size())) return -1;
  if (place.road < 0 || place.road >= packRoadCounts[static_cast<std::size_t>(place.pack)]) return -1;
  int before = 0;
  // Pack 1, road 2 with counts {3, 4} gives 3 + 2 = 5.
  for (int pack = 0; pack < place.pack; ++pack) before += packRoadCounts[static_cast<std::size_t>(pack)];
  return before + place.road;
}

OpponentRun FreeWinOpponent() { return {"Free Win", 4, 1000.0f, 10.0f, "0,1,2,0:"}; }

OpponentReply ReadOpponentReply(std::string_view text) {
  const std::vector<std::string_view> fields = SplitText(text, ';');
  if (fields.size() != 5) {
    // An empty name means Free Win only when the field count is wrong; five fields with an empty
    // name are parsed as a run below.
    if (fields.empty() || fields[0].empty()) return {OpponentReplyKind::FreeWin, FreeWinOpponent()};
    return {OpponentReplyKind::Corrupted, {}};
  }
  const std::optional<int> vehicle = ParseInt(fields[1]);
  const std::optional<float> total = ParseFloat(fields[2]);
  const std::optional<float> run = ParseFloat(fields[3]);
  if (!vehicle || !total || !run) return {OpponentReplyKind::Corrupted, {}};
  return {OpponentReplyKind::Opponent,
          {std::string(fields[0]), *vehicle, *total, *run, std::string(fields[4])}};
}

std::string WriteOpponentReply(const OpponentRun& run) {
  // The order must match the subscripts in ReadOpponentReply. A ";" inside the name or program
  // would add a field and break its count of five.
  return run.name + ";" + std::to_string(run.vehicle) + ";" + FormatProgramNumber(run.totalTime) +
         ";" + FormatProgramNumber(run.runTime) + ";" + run.program;
}

std::vector<WireField> UploadForm(const UploadedRun& run) {
  return {{"road", ServiceRoadName(run.road)},
          {"userName", run.userName},
          {"vehicle", std::to_string(run.vehicle)},
          {"vehicleType", std::to_string(run.vehicleType)},
          {"totalTime", FormatProgramNumber(run.totalTime)},
          {"runTime", FormatProgramNumber(run.runTime)},
          {"program", run.program}};
}

std::vector<WireField> OpponentRequestForm(std::string_view roadName, int vehicleType) {
  return {{"road", ServiceRoadName(roadName)}, {"vehicleType", std::to_string(vehicleType)}};
}

std::string RaceNameProblem(std::string_view name) {
  // Walks the UTF-8 by hand: a name is short, and a broken sequence is a refusal, not a guess.
  int characters = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    std::size_t length = 1;
    char32_t point = lead;
    if (lead >= 0xF0 && lead < 0xF5) {
      length = 4, point = lead & 0x07u;
    } else if (lead >= 0xE0) {
      // Leads of 0xF5 and above also land here and get length 0, which marks them invalid.
      length = lead < 0xF0 ? 3 : 0, point = lead & 0x0Fu;
    } else if (lead >= 0xC2) {
      // 0xC0 and 0xC1 could only begin overlong pairs, so they fall through to the invalid branch
      // and two-byte sequences need no overlong test later.
      length = 2, point = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      length = 0;
    }
    // Checking the remaining bytes here keeps the loop below from reading past the end of a
    // cut-off sequence.
    if (length == 0 || i + length > name.size()) return "Race names must be plain text.";
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0u) != 0x80u) return "Race names must be plain text.";
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
      point = (point << 6) | (next & 0x3Fu);
    }
    // A character has one valid encoding: E0 80 AF would decode to 0x2F, which fits in one byte,
    // so it is refused.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF));
    if (overlong || (point >= 0xD800 && point < 0xE000)) return "Race names must be plain text.";
    if (point < 0x20 || (point >= 0x7F && point < 0xA0) || point == 0x2028 || point == 0x2029)
      return "Race names must be plain text.";
    if (point == ';' || point == ':') return "Race names cannot contain \";\" or \":\".";
    // Counts code points, not bytes, so a two-byte letter is one character but a separate
    // combining accent adds another.
    ++characters;
    i += length;
  }
  if (characters == 0) return "Enter a race name first.";
  if (characters > kMaxRaceNameCharacters)
    return "Race names have at most " + std::to_string(kMaxRaceNameCharacters) + " characters.";
  return {};
}

}  // namespace voltrix
