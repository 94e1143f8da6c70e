/*
 * Parses a road's statistics reply into histograms and offers the arithmetic for showing them:
 * totals, the bin of a value, and merging into fewer bins. ReadRoadStats checks the top-level
 * fields, then passes each histogram to ReadHistogram, and the first problem found ends the read
 * with its reason. The checks there give the histogram methods a positive width and counts that
 * fit an int.
 */
#include "online/road_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace voltrix {

namespace {

constexpr std::size_t kMaxBins = 4096;

// Reads one histogram of `parent`; the reason why not, or empty.
std::string ReadHistogram(const nlohmann::json& parent, const char* name, StatsHistogram& out) {
  const std::string where = name;
  const auto field = parent.find(name);
  if (field == parent.end() || !field->is_object()) return where + " is missing";
  const auto start = field->find("start");
  if (start == field->end() || !start->is_number() || !std::isfinite(start->get<double>()))
    return where + ".start is not a number";
  const auto width = field->find("width");
  // BinOf divides by the width, so zero must not get through.
  if (width == field->end() || !width->is_number() || !std::isfinite(width->get<double>()) ||
      width->get<double>() <= 0.0)
    return where + ".width is not a positive number";
  const auto counts = field->find("counts");
  if (counts == field->end() || !counts->is_array()) return where + ".counts is not a list";
  if (counts->size() > kMaxBins) return where + " has more than " + std::to_string(kMaxBins) + " bins";
  out.start = start->get<double>();
  out.width = width->get<double>();
  out.counts.clear();
  for (const nlohmann::json& count : *counts) {
    // The type is tested before the value is fetched, so 2.0 is refused as well as text. The upper
    // limit makes the cast to int below lossless.
    if (!count.is_number_integer() || count.get<long long>() < 0 ||
        count.get<long long>() > std::numeric_limits<int>::max())
      return where + ".counts holds something other than a count";
    out.counts.push_back(static_cast<int>(count.get<long long>()));
  }
  return {};
}

}  // namespace

int StatsHistogram::Total() const {
  // Summed in a wider type, then capped at the largest int instead of wrapping.
  long long total = 0;
  for (const int c : counts) total += c;
  return static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
}

int StatsHistogram::BinOf(double value) const {
  if (counts.empty()) return -1;
  // With start 10 and width 2, the value 15 gives floor(2.5), bin 2.
  const double at = std::floor((value - start) / width);
  // Written as a negation so that NaN, which fails every comparison, also goes to bin 0.
  if (!(at >= 0.0)) return 0;
  // Compared as doubles before the cast, because converting a double too large for int is
  // undefined.
  if (at >= static_cast<double>(counts.size())) return static_cast<int>(counts.size()) - 1;
  return static_cast<int>(at);
}

StatsHistogram StatsHistogram::Regrouped(int maxBins) const {
  if (maxBins < 1 || static_cast<int>(counts.size()) <= maxBins) return *this;
  // Rounds up so the result never exceeds `maxBins`: 10 bins with a limit of 4 give groups of 3,
  // making bins of 3, 3, 3 and 1 old ones.
  const std::size_t group = (counts.size() + static_cast<std::size_t>(maxBins) - 1) / static_cast<std::size_t>(maxBins);
  StatsHistogram merged;
  merged.start = start;
  merged.width = width * static_cast<double>(group);
  for (std::size_t i = 0; i < counts.size(); i += group) {
    int sum = 0;
    // The last group may be short, yet its bin has the full merged width, so End() can lie beyond
    // the original end.
    for (std::size_t k = i; k < std::min(counts.size(), i + group); ++k) sum += counts[k];
    merged.counts.push_back(sum);
  }
  return merged;
}

RoadStatsRead ReadRoadStats(std::string_view json) {
  RoadStatsRead read;
  // The final `false` turns off parse exceptions; malformed text comes back as a discarded value
  // instead.
  const nlohmann::json root = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    read.reason = "is not a JSON object";
    return read;
  }
  // Filled separately and moved into `read` only at the end, so a refused reply leaves no
  // half-read statistics.
  RoadStats stats;
  const auto road = root.find("road");
  if (road == root.end() || !road->is_string()) {
    read.reason = "road is not a text";
    return read;
  }
  stats.road = road->get<std::string>();
  const auto runs = root.find("runs");
  if (runs == root.end() || !runs->is_number_integer() || runs->get<long long>() < 0 ||
      runs->get<long long>() > std::numeric_limits<int>::max()) {
    read.reason = "runs is not a count";
    return read;
  }
  stats.runs = static_cast<int>(runs->get<long long>());
  // Each name serves as both the JSON key and the start of the reason text.
  for (const auto& [name, histogram] : {std::pair{"totalTime", &stats.totalTime}, std::pair{"runTime", &stats.runTime},
                                        std::pair{"commands", &stats.commands}}) {
    if (std::string why = ReadHistogram(root, name, *histogram); !why.empty()) {
      read.reason = why;
      return read;
    }
  }
  read.stats = std::move(stats);
  return read;
}

}  // namespace voltrix
