/*
 * Plays a road's reference solution headlessly, reduces it to a step count and a hash of the final
 * pose, and converts such records to and from JSON text. PlayReference feeds the last pose it is
 * handed through HashFloats and Hex, and ReadReferenceGoldens accepts only the 16-digit form that
 * Hex writes. SetRoadGoalTime stands apart: it edits one number in a pack file as text. Failures
 * come back as messages in an error string, which callers must check before using the result.
 */
#include "runs/reference_goldens.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "runs/headless_run.h"

namespace voltrix {

namespace {

constexpr const char* kGoldensName = "reference_goldens.json";

// FNV-1a over the bytes of the floats, in the order given.
std::uint64_t HashFloats(std::initializer_list<float> values) {
  // The FNV-1a 64-bit offset basis; the multiplier below is the matching prime. Changing either
  // changes every stored state.
  std::uint64_t hash = 14695981039346656037ull;
  for (const float value : values) {
    // The bit pattern is hashed, not the value, so even 0.0 and -0.0 give different hashes.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int byte = 0; byte < 4; ++byte) {
      // Shifting takes the low byte first whatever the machine's byte order, so 1.0f (0x3F800000)
      // feeds 00, 00, 80, 3F.
      hash ^= (bits >> (8 * byte)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  // Sixteen digits and the terminator; zero padding keeps small hashes at full width, so 255
  // becomes 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

bool IsHexState(const std::string& text) {
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::filesystem::path ReferenceGoldensFile(const std::filesystem::path& contentFolder) {
  return contentFolder / kGoldensName;
}

ReferencePlay PlayReference(const PackContent& pack, const RoadContent& road,
                            const std::filesystem::path& contentFolder) {
  RunOptions options;
  options.pack = pack.objectName;
  options.road = road.name;
  options.vehicle = road.reference.vehicle;
  options.program = road.reference.program;
  options.contentFolder = contentFolder.string();
  // Every step's pose is handed over; the last one is the car's final state. Nothing else is
  // done in the step, so the run is the one `voltrix-sim run` plays.
  glm::vec3 position(0.0f);
  // glm takes w first, so this is the identity rotation.
  glm::quat rotation(1, 0, 0, 0);
  options.frameEvery = 0.02f;
  options.onFrame = [&](const glm::vec3& p, const glm::quat& q, float) {
    position = p;
    rotation = q;
  };
  const RunReport report = RunRoad(options);
  ReferencePlay play;
  play.golden.pack = pack.objectName;
  play.golden.road = road.name;
  // A run that could not be simulated returns with its names and error only; steps stays 0 and
  // state empty.
  if (!report.Ok()) {
    play.error = report.error;
    return play;
  }
  play.golden.steps = report.steps;
  play.golden.state =
      Hex(HashFloats({position.x, position.y, position.z, rotation.w, rotation.x, rotation.y, rotation.z}));
  play.outcome = report.outcome;
  play.time = report.time;
  play.allAwards = report.completeAward && report.timeAward && report.commandAward;
  return play;
}

ReferenceGoldensRead ReadReferenceGoldens(const std::filesystem::path& file) {
  ReferenceGoldensRead read;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    read.error = file.string() + ": cannot be read";
    return read;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, bad syntax yields a discarded value, tested next. The ordered type keeps
  // packs and roads in file order.
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    read.error = file.string() + ": not a JSON object of packs";
    return read;
  }
  for (const auto& [pack, roads] : json.items()) {
    if (!roads.is_object()) {
      read.error = file.string() + ": pack \"" + pack + "\" is not an object of roads";
      return read;
    }
    for (const auto& [road, value] : roads.items()) {
      const std::string where = file.string() + ": " + pack + " / " + road;
      if (!value.is_object() || !value.contains("steps") || !value.contains("state")) {
        read.error = where + ": needs \"steps\" and \"state\"";
        return read;
      }
      const auto& steps = value["steps"];
      const auto& state = value["state"];
      if (!steps.is_number_integer() || steps.get<long long>() < 0) {
        read.error = where + ": \"steps\" must be a whole number of 0 or more";
        return read;
      }
      if (!state.is_string() || !IsHexState(state.get<std::string>())) {
        read.error = where + ": \"state\" must be 16 lower-case hex digits";
        return read;
      }
      // Entries are added as they pass, so after a later error the list still holds those before
      // it.
      read.goldens.push_back({pack, road, static_cast<int>(steps.get<long long>()), state.get<std::string>()});
    }
  }
  return read;
}

std::string ReferenceGoldensJson(const std::vector<ReferenceGolden>& goldens) {
  // Starting from an object makes an empty list print as {} rather than null. Indexing by pack
  // then road groups a pack's roads under its first appearance, and a repeated pair overwrites the
  // earlier value.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const ReferenceGolden& golden : goldens)
    json[golden.pack][golden.road] = {{"steps", golden.steps}, {"state", golden.state}};
  return json.dump(1) + "\n";
}

bool SetRoadGoalTime(const std::filesystem::path& packFile, const std::string& road, float goalTime,
                     std::string& error) {
  std::ifstream in(packFile, std::ios::binary);
  if (!in) {
    error = packFile.string() + ": cannot be read";
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  in.close();
  std::string text = buffer.str();
  // The road's own name key, then its goal time: roads give their name before their goals, and
  // a pack file names nothing else with this key.
  const std::string nameKey = "\"name\": " + nlohmann::json(road).dump();
  // The search text was built with dump, which adds the quotes and escapes, so a road called A
  // does not match one called AB.
  const std::size_t name = text.find(nameKey);
  if (name == std::string::npos) {
    error = packFile.string() + ": no road named \"" + road + "\"";
    return false;
  }
  // The next name key bounds this road's text; a goalTime beyond it belongs to another road. For
  // the last road there is no bound.
  const std::size_t nextRoad = text.find("\"name\": ", name + nameKey.size());
  const std::string goalKey = "\"goalTime\": ";
  const std::size_t goal = text.find(goalKey, name);
  if (goal == std::string::npos || (nextRoad != std::string::npos && goal > nextRoad)) {
    error = packFile.string() + ": road \"" + road + "\" has no goalTime";
    return false;
  }
  const std::size_t start = goal + goalKey.size();
  // The old number runs up to a comma, line end or closing brace. With a goalTime of 9.04,
  // "goalTime": 12.5, becomes "goalTime": 9.0, and the comma stays.
  const std::size_t end = text.find_first_of(",\n}", start);
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", static_cast<double>(goalTime));
  text.replace(start, end - start, number);
  // Written beside and moved over, so a failed write leaves the pack as it was.
  const std::filesystem::path temporary = packFile.string() + ".new";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      error = temporary.string() + ": cannot be written";
      return false;
    }
  }
  std::error_code problem;
  std::filesystem::rename(temporary, packFile, problem);
  if (problem) {
    error = packFile.string() + ": cannot be replaced (" + problem.message() + ")";
    return false;
  }
  return true;
}

}  // namespace voltrix
