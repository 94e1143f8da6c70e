/*
 * Feeds hand-written JSON to ReadRoadStats and checks that it gives either filled statistics or a
 * reason for refusing. The last test builds a StatsHistogram directly and checks how a value finds
 * its bin and how bins merge. The tests share only a constant reply, so their order does not
 * matter.
 */
#include "online/road_stats.h"

#include <gtest/gtest.h>

namespace voltrix {
namespace {

// Each histogram's counts add up to the 5 runs. The end of runTime is its start plus bins times
// width: 7 + 4 * 0.5 = 9.
constexpr const char* kReply =
    R"({"road": "First Drive", "runs": 5, "totalTime": {"start": 20, "width": 5, "counts": [2, 0, 3]},)"
    R"( "runTime": {"start": 7, "width": 0.5, "counts": [1, 3, 0, 1]}, "commands": {"start": 3, "width": 1, "counts": [4, 1]}})";

TEST(RoadStatsReply, ReadsTheHistogramsOfTheService) {
  const RoadStatsRead read = ReadRoadStats(kReply);
  ASSERT_TRUE(read.stats) << read.reason;
  EXPECT_EQ(read.stats->road, "First Drive");
  EXPECT_EQ(read.stats->runs, 5);
  EXPECT_DOUBLE_EQ(read.stats->runTime.start, 7.0);
  EXPECT_DOUBLE_EQ(read.stats->runTime.End(), 9.0);
  EXPECT_EQ(read.stats->runTime.counts, (std::vector<int>{1, 3, 0, 1}));
  EXPECT_EQ(read.stats->commands.Total(), 5);
}

TEST(RoadStatsReply, RefusesWhatItCannotTrustWithTheReason) {
  struct Case {
    std::string text;
    const char* reason;
  };
  const std::string histograms = R"("totalTime": {"start": 0, "width": 1, "counts": []}, )"
                                 R"("runTime": {"start": 0, "width": 1, "counts": []})";
  // A text can lack several things but only the first is reported, which pins the order of the
  // checks: with all three histograms absent, the reason names totalTime.
  const Case cases[] = {
      {"", "is not a JSON object"},
      {"[1, 2]", "is not a JSON object"},
      {"{\"road\": 3}", "road is not a text"},
      {"{\"road\": \"x\", \"runs\": -1}", "runs is not a count"},
      {"{\"road\": \"x\", \"runs\": 1}", "totalTime is missing"},
      {R"({"road": "x", "runs": 1, "totalTime": {"start": 0, "width": 0, "counts": []}})",
       "totalTime.width is not a positive number"},
      {R"({"road": "x", "runs": 1, "totalTime": {"start": "a", "width": 1, "counts": []}})",
       "totalTime.start is not a number"},
      {R"({"road": "x", "runs": 1, "totalTime": {"start": 0, "width": 1, "counts": [1, -2]}})",
       "totalTime.counts holds something other than a count"},
      {R"({"road": "x", "runs": 1, "totalTime": {"start": 0, "width": 1, "counts": [1.5]}})",
       "totalTime.counts holds something other than a count"},
      {"{\"road\": \"x\", \"runs\": 1, " + histograms + "}", "commands is missing"},
  };
  for (const Case& c : cases) {
    const RoadStatsRead read = ReadRoadStats(c.text);
    EXPECT_FALSE(read.stats) << c.text;
    EXPECT_EQ(read.reason, c.reason) << c.text;
  }
}

TEST(RoadStatsReply, TooManyBinsAreRefused) {
  std::string counts;
  // One bin past the limit. The comma goes before every zero but the first, keeping the array
  // valid JSON.
  for (int i = 0; i < 4097; ++i) counts += (i ? ",0" : "0");
  const std::string text = R"({"road": "x", "runs": 1, "totalTime": {"start": 0, "width": 1, "counts": [)" + counts +
                           "]}}";
  EXPECT_EQ(ReadRoadStats(text).reason, "totalTime has more than 4096 bins");
}

TEST(StatsHistogramBins, PlacesValuesAndMergesNeighbours) {
  StatsHistogram h;
  h.start = 10.0;
  h.width = 2.0;
  h.counts = {1, 2, 3, 4, 5};
  // A bin includes its lower edge but not its upper: (11.99 - 10) / 2 = 0.995 gives bin 0, while
  // 12.0 gives bin 1.
  struct Case {
    double value;
    int bin;
  };
  // Outside values go to the nearest end bin: a player faster than everybody is marked first.
  for (const Case c : {Case{10.0, 0}, Case{11.99, 0}, Case{12.0, 1}, Case{19.9, 4}, Case{3.0, 0}, Case{25.0, 4}})
    EXPECT_EQ(h.BinOf(c.value), c.bin) << c.value;
  // Fitting 5 bins into at most 2 joins them in threes, the last group being short: width 3 * 2 =
  // 6, counts 1+2+3 = 6 and 4+5 = 9.
  const StatsHistogram merged = h.Regrouped(2);
  EXPECT_DOUBLE_EQ(merged.width, 6.0);
  EXPECT_EQ(merged.counts, (std::vector<int>{6, 9}));
  EXPECT_EQ(merged.Total(), h.Total());
  EXPECT_EQ(h.Regrouped(5).counts, h.counts);
  // With no bins there is no nearest one to fall back on, hence -1.
  EXPECT_EQ(StatsHistogram{}.BinOf(1.0), -1);
}

}  // namespace
}  // namespace voltrix
