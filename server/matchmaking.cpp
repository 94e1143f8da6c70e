/*
 * Picks an opponent close to the median total time of the runs it is given, and turns a road's
 * figures into histograms in JSON. ChooseOpponent ranks the runs by their distance from
 * MedianTotalTime and lets the caller's number pick among the nearest. StatsJson sends each series
 * through MakeHistogram and then HistogramJson. No state is kept between calls and the random
 * number comes from outside, so equal input gives an equal result.
 */
#include "server/matchmaking.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace voltrix::server {

float MedianTotalTime(const std::vector<StoredRun>& runs) {
  std::vector<float> times;
  times.reserve(runs.size());
  for (const StoredRun& run : runs) times.push_back(run.totalTime);
  if (times.empty()) return 0.0f;
  std::sort(times.begin(), times.end());
  // For 10, 20, 40 and 50 this is 2, so the result is the mean of entries 1 and 2, which is 30.
  const std::size_t middle = times.size() / 2;
  if (times.size() % 2 == 1) return times[middle];
  return static_cast<float>((static_cast<double>(times[middle - 1]) + times[middle]) / 2.0);
}

std::optional<StoredRun> ChooseOpponent(const std::vector<StoredRun>& recent, std::uint32_t draw) {
  if (recent.empty()) return std::nullopt;
  const double median = MedianTotalTime(recent);
  std::vector<const StoredRun*> nearest;
  for (const StoredRun& run : recent) nearest.push_back(&run);
  // A total order (distance, then newest first), so every instance ranks alike.
  std::sort(nearest.begin(), nearest.end(), [median](const StoredRun* a, const StoredRun* b) {
    const double da = std::fabs(a->totalTime - median), db = std::fabs(b->totalTime - median);
    return da != db ? da < db : a->id > b->id;
  });
  if (nearest.size() > static_cast<std::size_t>(kNearestRuns)) nearest.resize(kNearestRuns);
  // The list cannot be empty here, so the remainder is defined: with 20 runs, a draw of 47 picks
  // index 7, the eighth nearest.
  return *nearest[draw % nearest.size()];
}

Histogram MakeHistogram(const std::vector<double>& values, int maxBins) {
  Histogram histogram;
  if (values.empty()) return histogram;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double span = *high - *low;
  // The smallest round width whose bins cover the span.
  double width = 1.0;
  // Equal values have no span to take a logarithm of; they keep the width 1 and share one bin.
  if (span > 0.0) {
    // Values from 3 to 47 with 20 bins allowed give 2.2 here and a power of 1. Width 1 needs 45
    // bins and width 2 needs 23, so width 5 is taken, with 10 bins starting at 0.
    const double rough = span / maxBins;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
      width = factor * power;
      if (std::floor(*high / width) - std::floor(*low / width) + 1 <= maxBins) break;
    }
  }
  histogram.width = width;
  histogram.start = std::floor(*low / width) * width;
  const auto bins = static_cast<std::size_t>(std::floor(*high / width) - std::floor(*low / width)) + 1;
  histogram.counts.assign(bins, 0);
  for (const double value : values) {
    // Counted from the bin of the lowest value: with width 5 and a lowest value of 3, 12 falls in
    // bin 2.
    const auto bin = static_cast<std::size_t>(std::floor(value / width) - std::floor(*low / width));
    histogram.counts[std::min(bin, bins - 1)]++;
  }
  return histogram;
}

namespace {

// to_chars ignores the locale, so the decimal sign is a point, as JSON requires.
std::string Number(double value) {
  char buffer[40];
  const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return problem == std::errc{} ? std::string(buffer, end) : "0";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string HistogramJson(const Histogram& histogram) {
  std::string out = "{\"start\": " + Number(histogram.start) + ", \"width\": " + Number(histogram.width) + ", \"counts\": [";
  for (std::size_t i = 0; i < histogram.counts.size(); ++i) out += (i ? ", " : "") + std::to_string(histogram.counts[i]);
  return out + "]}";
}

std::vector<double> Doubles(const std::vector<float>& values) { return {values.begin(), values.end()}; }

}  // namespace

// A road without runs still gets a complete reply, with a count of 0 and empty histograms.
std::string StatsJson(const std::string& roadName, const RoadFigures& figures) {
  // A bin per command count: counts are small whole numbers a player compares one by one.
  const std::vector<double> commands(figures.commands.begin(), figures.commands.end());
  std::string out = "{\"road\": " + JsonString(roadName);
  out += ", \"runs\": " + std::to_string(figures.totalTimes.size());
  out += ", \"totalTime\": " + HistogramJson(MakeHistogram(Doubles(figures.totalTimes), 20));
  out += ", \"runTime\": " + HistogramJson(MakeHistogram(Doubles(figures.runTimes), 20));
  out += ", \"commands\": " + HistogramJson(MakeHistogram(commands, 64));
  return out + "}";
}

}  // namespace voltrix::server
