#pragma once
// The statistics service's reply for one road, read defensively: the count of verified runs and
// the histograms of their total times, run times and command counts.
//
//   {"road": "First Drive", "runs": 42,
//    "totalTime": {"start": 10, "width": 2, "counts": [1, 4, ...]},
//    "runTime":   {...}, "commands": {...}}
//
// Bin i holds the values in [start + i * width, start + (i + 1) * width).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltrix {

struct StatsHistogram {
  double start = 0.0;
  double width = 1.0;
  std::vector<int> counts;

  /// Values in all bins.
  int Total() const;
  /// The bin `value` falls in, the nearest end bin for a value outside (-1 with no bins).
  int BinOf(double value) const;
  /// The same values in at most `maxBins` bins, neighbours merged (a whole number of old bins each).
  StatsHistogram Regrouped(int maxBins) const;
  /// Where the last bin ends.
  double End() const { return start + width * static_cast<double>(counts.size()); }
};

struct RoadStats {
  std::string road;
  int runs = 0;
  StatsHistogram totalTime;
  StatsHistogram runTime;
  StatsHistogram commands;
};

struct RoadStatsRead {
  std::optional<RoadStats> stats;
  /// Why the reply cannot be used ("runTime.width is not a positive number").
  std::string reason;
};

/// Reads a statistics reply; anything malformed (not JSON, a missing field, a negative count,
/// more than 4096 bins) is refused with the reason.
[[nodiscard]] RoadStatsRead ReadRoadStats(std::string_view json);

}  // namespace voltrix
