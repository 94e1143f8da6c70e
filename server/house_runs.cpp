/*
 * Finds programs that get a vehicle class along a road, starting from the road's reference
 * solution, and keeps them in a JSON file. HouseCandidates lays a grid of changes around a guess
 * taken from the two classes' speed and steering, sorts it by distance and has Apply turn each
 * change into program text. DeriveHouseProgram simulates those texts in order and returns the
 * first that is accepted. ReadHousePrograms and WriteHousePrograms carry the results to and from
 * disk.
 */
#include "server/house_runs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "programs/program_text.h"
#include "server/run_verifier.h"

namespace voltrix::server {

namespace {

// Command types of the program text.
constexpr int kThrottle = 0, kSteering = 1, kBrake = 2;
// Strength steps the editor offers, weakest first.
constexpr float kStrengths[] = {0.33f, 0.66f, 1.0f};
// Search runs are cut off here: a house run is a short drive.
constexpr float kSearchSeconds = 60.0f;

// One point of the search grid. The defaults change nothing; distance serves only to sort the
// points.
struct Variant {
  float drive = 1.0f;      // factor on throttle and reverse times
  float steer = 1.0f;      // factor on steering times
  float brake = 1.0f;      // factor on brake times
  int steerStrength = 0;   // steering strength steps up (+) or down (-)
  int driveStrength = 0;   // throttle strength steps down (-)
  double distance = 0.0;
};

// The strength step of `amount` for an entry of `maxStrength`, or -1 when it is none.
int StrengthStep(float amount, float maxStrength) {
  // The tolerance absorbs float rounding: with a maxStrength of 2, an amount of 1.32 is step 1.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(amount - maxStrength * kStrengths[i]) < 1e-3f) return i;
  return -1;
}

// `amount` moved `shift` strength steps for its command type, when the type has strengths.
float Shifted(const CarProgram& command, const ProgramContent& rules, int shift) {
  if (shift == 0 || command.programType < 0 || command.programType >= static_cast<int>(rules.programTypes.size()))
    return command.amount;
  const CommandTypeContent& entry = rules.programTypes[static_cast<std::size_t>(command.programType)];
  const int step = StrengthStep(command.amount, entry.maxStrength);
  if (!entry.hasStrength || step < 0) return command.amount;
  // The clamp holds a shift at the ends of the scale: full strength moved up stays full. Such a
  // variant can give the same text as another, which HouseCandidates filters out.
  return entry.maxStrength * kStrengths[std::clamp(step + shift, 0, 2)];
}

// Steering and braking have their own time factors; other commands follow drive. Reverse, a
// throttle amount that is not positive, gets the drive factor but keeps its strength.
std::string Apply(const CarProgramList& reference, const ProgramContent& rules, const Variant& variant) {
  CarProgramList out;
  for (const CarProgram& command : reference) {
    CarProgram changed = command;
    float factor = variant.drive;
    if (command.type == kSteering) {
      changed.amount = Shifted(command, rules, variant.steerStrength);
      factor = variant.steer;
    } else if (command.type == kBrake) {
      factor = variant.brake;
    } else if (command.type == kThrottle && command.amount > 0.0f) {
      changed.amount = Shifted(command, rules, variant.driveStrength);
    }
    // Tenths of a second, as the reference solutions are written; a command past the longest
    // one the editor allows goes on in another of the same kind.
    float time = std::max(std::round(command.time * factor * 10.0f) / 10.0f, 0.1f);
    // With a maxTime of 3, a command of 5 seconds at factor 1.04 becomes 5.2 and is written as 3.0
    // and 2.2. Rounding the rest again removes float drift that could leave a stray extra part.
    // The loop relies on maxTime being at least a tenth, since a zero would take nothing off.
    while (time > 0.0f) {
      const float part = std::min(time, rules.maxTime);
      changed.time = std::round(part * 10.0f) / 10.0f;
      if (changed.time > 0.0f) out.push_back(changed);
      time = std::round((time - part) * 10.0f) / 10.0f;
    }
  }
  // An empty text tells the caller to skip this variant.
  if (out.size() > 64) return {};
  return WriteProgram(out);
}

}  // namespace

std::vector<std::string> HouseCandidates(const Catalogue& catalogue, const CatalogueRoad& road, int vehicleType,
                                         std::size_t limit) {
  const GameContent& content = catalogue.Content();
  const ReferenceSolutionContent& reference =
      content.packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)].reference;
  const ProgramRead read = ReadProgram(reference.program);
  if (read.error || read.commands.empty()) return {};
  const auto& classes = content.vehicles.vehicletypes;
  if (vehicleType < 0 || vehicleType >= static_cast<int>(classes.size())) return {};
  // A class's top speed and steering angle against those of the reference's class say where
  // to look first.
  const int referenceClass = content.vehicles.vehicles[static_cast<std::size_t>(reference.vehicleIndex)].type;
  const VehicleClassContent& from = classes[static_cast<std::size_t>(referenceClass)];
  const VehicleClassContent& to = classes[static_cast<std::size_t>(vehicleType)];
  // Guesses are logarithms, so grid steps add here and multiply as factors. A class with half the
  // top speed gets log 2, which doubles the drive times. Speeds and steering angles must be above
  // zero for this.
  const double driveGuess = std::log(from.maxSpeed / to.maxSpeed);
  constexpr double kRadians = 3.14159265358979 / 180.0;
  const double steerGuess = std::log(from.maxSpeed * std::tan(from.maxSteeringAngle * kRadians) /
                                     (to.maxSpeed * std::tan(to.maxSteeringAngle * kRadians)));

  // Steps of 4 % around the guesses for driving and steering, of 8 % for braking.
  std::vector<Variant> variants;
  // Sixteen steps of 4 % reach factors from about 0.53 to 1.87 around the guess, and six of 8 %
  // from about 0.63 to 1.59.
  for (int d = -16; d <= 16; ++d)
    for (int st = -16; st <= 16; ++st)
      for (int b = -6; b <= 6; ++b)
        for (int steerStrength = -1; steerStrength <= 1; ++steerStrength)
          for (int driveStrength = -1; driveStrength <= 0; ++driveStrength) {
            Variant v;
            v.drive = static_cast<float>(std::exp(driveGuess + d * std::log(1.04)));
            v.steer = static_cast<float>(std::exp(steerGuess + st * std::log(1.04)));
            v.brake = static_cast<float>(std::exp(driveGuess + b * std::log(1.08)));
            v.steerStrength = steerStrength;
            v.driveStrength = driveStrength;
            // Two drive steps, one steering step and one strength step up cost 2 + 0.7 + 3 = 5.7.
            // The stable sort keeps grid order among equals, so the order is the same on every
            // run.
            v.distance = std::abs(d) + 0.7 * std::abs(st) + 1.5 * std::abs(b) + 3.0 * std::abs(steerStrength) +
                         4.0 * std::abs(driveStrength);
            variants.push_back(v);
          }
  std::stable_sort(variants.begin(), variants.end(),
                   [](const Variant& a, const Variant& b) { return a.distance < b.distance; });

  // The reference is written out again by WriteProgram, so that it compares equal to a variant
  // that changes nothing.
  std::vector<std::string> candidates{WriteProgram(read.commands)};
  std::set<std::string> seen{candidates.front()};
  for (const Variant& variant : variants) {
    if (candidates.size() >= limit) break;
    std::string text = Apply(read.commands, content.programs, variant);
    if (!text.empty() && seen.insert(text).second) candidates.push_back(std::move(text));
  }
  return candidates;
}

std::optional<HouseProgram> DeriveHouseProgram(const Catalogue& catalogue, const CatalogueRoad& road, int vehicleType,
                                               int maxTries) {
  const GameContent& content = catalogue.Content();
  const RoadContent& roadContent = content.packs[static_cast<std::size_t>(road.pack)].roads[static_cast<std::size_t>(road.road)];
  std::vector<int> vehicles;
  for (std::size_t v = 0; v < content.vehicles.vehicles.size(); ++v)
    if (content.vehicles.vehicles[v].type == vehicleType &&
        (roadContent.forceVehicleType < 0 || roadContent.forceVehicleType == static_cast<int>(v)))
      vehicles.push_back(static_cast<int>(v));
  if (vehicles.empty()) return std::nullopt;
  const std::vector<std::string> candidates =
      HouseCandidates(catalogue, road, vehicleType, static_cast<std::size_t>(std::max(0, maxTries)));
  // Candidates are the outer loop, so an earlier program wins with any vehicle before a later one
  // is tried.
  for (std::size_t i = 0; i < candidates.size(); ++i)
    for (const int vehicle : vehicles)
      if (SimulateRun(catalogue, road, vehicle, candidates[i], kSearchSeconds).accepted)
        return HouseProgram{road.wireName, vehicleType, vehicle, candidates[i]};
  return std::nullopt;
}

std::filesystem::path HouseProgramFile(const std::filesystem::path& contentFolder) {
  return contentFolder / "house_runs.json";
}

HouseProgramsRead ReadHousePrograms(const std::filesystem::path& file) {
  HouseProgramsRead read;
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) return read;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a parse failure gives a discarded value, which the next test turns
  // into an error.
  const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("runs") || !document["runs"].is_array())
    return read.error = file.string() + ": not a list of house runs", read;
  for (const nlohmann::json& entry : document["runs"]) {
    if (!entry.is_object() || !entry.contains("road") || !entry["road"].is_string() || !entry.contains("vehicleType") ||
        !entry["vehicleType"].is_number_integer() || !entry.contains("vehicle") || !entry["vehicle"].is_number_integer() ||
        !entry.contains("program") || !entry["program"].is_string())
      return read.error = file.string() + ": house run " + std::to_string(read.programs.size() + 1) +
                          " needs road, vehicleType, vehicle and program",
             read;
    read.programs.push_back({entry["road"].get<std::string>(), entry["vehicleType"].get<int>(), entry["vehicle"].get<int>(),
                             entry["program"].get<std::string>()});
  }
  return read;
}

bool WriteHousePrograms(const std::filesystem::path& file, const std::vector<HouseProgram>& programs) {
  std::string text = "{\"runs\": [\n";
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const HouseProgram& p = programs[i];
    const nlohmann::json entry = {{"road", p.road}, {"vehicleType", p.vehicleType}, {"vehicle", p.vehicle}, {"program", p.program}};
    nlohmann::ordered_json ordered;
    // nlohmann::json sorts its keys by name; the ordered copy keeps them in this order in the
    // file.
    for (const char* key : {"road", "vehicleType", "vehicle", "program"}) ordered[key] = entry[key];
    text += "  " + ordered.dump() + (i + 1 < programs.size() ? ",\n" : "\n");
  }
  text += "]}\n";
  // The text goes to a neighbouring file that is renamed over the old one, so a failed write
  // leaves the old list in place. The inner block closes the stream before the rename.
  const std::filesystem::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

}  // namespace voltrix::server
