#pragma once
// How an opponent is chosen, and the figures of a road: pure functions over stored runs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/run_store.h"

namespace voltrix::server {

/// How many of a road's newest runs make its median, and how many runs nearest to it are drawn from.
inline constexpr int kRecentRuns = 100;
inline constexpr int kNearestRuns = 20;

/// The median total time of `runs` (the mean of the middle two for an even count).
float MedianTotalTime(const std::vector<StoredRun>& runs);

/// A fair opponent: among the `kNearestRuns` runs nearest in total time to the median of
/// `recent` (ties to the newer run), the one that `draw` picks (any 32-bit number; the server
/// draws it at random). Empty when `recent` is empty.
std::optional<StoredRun> ChooseOpponent(const std::vector<StoredRun>& recent, std::uint32_t draw);

/// A histogram: `counts[i]` values fell in [start + i * width, start + (i + 1) * width).
struct Histogram {
  double start = 0.0;
  double width = 1.0;
  std::vector<int> counts;
};

/// Bins of a "round" width (1, 2 or 5 times a power of ten) so that the values take at most
/// `maxBins` bins, starting at a multiple of the width.
Histogram MakeHistogram(const std::vector<double>& values, int maxBins);

/// The /stats reply for a road: its run count and the histograms of total times, run times and
/// command counts (one bin per count), as JSON.
std::string StatsJson(const std::string& roadName, const RoadFigures& figures);

}  // namespace voltrix::server
