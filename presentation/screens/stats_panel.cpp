/*
 * Asks for a road's statistics when the result opens and draws the player's time and command count
 * into two histograms. AddStatsPanel builds the widgets and wires the component; after that
 * OnEnable sends the request, Update polls it, and OnDisable cancels it. The request pointer is
 * the state between them: it is set only while a reply is awaited, and Update clears it before
 * reading the reply, so each one is handled once. The panel stays hidden until ShowChart has
 * filled both charts.
 */
#include "presentation/screens/stats_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "online/online_services.h"
#include "online/road_stats.h"
#include "platform/core/fields.h"
#include "platform/core/transform.h"
#include "platform/util/log.h"
#include "platform/util/number_text.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/ui.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"

namespace voltrix::screens {

namespace {

constexpr glm::vec2 kPanelSize{270, 400};
// Starting at kChartLeft, the chart covers x 20 to 250 of the 270 wide panel, which leaves 20 free
// on both sides.
constexpr glm::vec2 kChartSize{230, 84};
constexpr float kChartLeft = 20.0f;
constexpr glm::vec4 kBar{0.35f, 0.55f, 0.8f, 0.9f};
// The bar of an empty bin is a sliver, so the axis still reads as a whole.
constexpr float kEmptyBar = 2.0f;
// The tallest bar leaves room above it for the player's marker.
constexpr float kTallestBar = kChartSize.y - 18.0f;
// Bars are never wider than a chart of this many would make them.
constexpr std::size_t kFewestSlots = 8;
// How far the chart grows to reach a player's run outside everybody's, in bins.
constexpr int kMaxReach = 40;
// The width of an axis label, centred on the value it names.
constexpr float kAxisLabel = 44.0f;

// Centres `label` on `x` of the chart's bars, at its own height.
void CentreOn(const Handle<Text>& label, float x) {
  Text* text = label.Get();
  if (!text) return;
  Transform& t = text->gameObject().transform();
  // The left edge goes half a label before the value: x 0 gives 20 + 0 - 22 = -2, so the label's
  // middle lands at 20, where the bars begin. The y from Chart is kept.
  t.SetLocalPosition({kChartLeft + x - kAxisLabel / 2.0f, t.LocalPosition().y, 0.0f});
}

// Writes at most two decimals: 12.50 becomes 12.5 and 7.00 becomes 7. Zeros in front of the point
// are kept, since the point stops the loop: 100.00 becomes 100.
std::string Trimmed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

StatsChart Chart(Ui& ui, Transform* parent, const std::string& prefix, float top) {
  StatsChart chart;
  chart.caption = ui.Label(prefix + "Caption", parent, {kChartLeft, top - 26}, {kChartSize.x, 24}, "", 15, kWhite);
  chart.rank = ui.Label(prefix + "Rank", parent, {kChartLeft, top - 46}, {kChartSize.x, 20}, "", 13, kMuted);
  // Everything is placed downwards from top. For the upper chart top is 354, so the floor is 354 -
  // 54 - 84 = 216, and the bars reach up to 300 at most, just under the rank line at 308.
  const float floor = top - 54 - kChartSize.y;
  GameObject* area = ui.Panel(prefix + "Bars", parent, {kChartLeft, floor}, kChartSize);
  const float step = kChartSize.x / static_cast<float>(StatsPanel::kBars);
  // All the bars are made once; ShowChart later moves, resizes or hides them. With 20 bars a step
  // is 11.5, so each is 9.5 wide with 1 free on either side.
  for (int i = 0; i < StatsPanel::kBars; ++i) {
    GameObject* bar = ui.Box(prefix + "Bar" + std::to_string(i), &area->transform(),
                             {step * static_cast<float>(i) + 1.0f, 0}, {step - 2.0f, kEmptyBar}, kBar, 1);
    chart.bars.push_back(bar->GetComponent<UiImage>());
  }
  chart.you = ui.Label(prefix + "You", &area->transform(), {0, 0}, {40, 16}, "You", 12, kGold, {0.5f, 0.0f});
  ui.Box(prefix + "Axis", parent, {kChartLeft, floor - 2}, {kChartSize.x, 2}, kMuted, 0);
  // Both axis labels start at the same spot; ShowChart moves them to their ends through CentreOn.
  chart.low = ui.Label(prefix + "Low", parent, {kChartLeft, floor - 22}, {kAxisLabel, 18}, "", 12, kMuted,
                       {0.5f, 0.5f});
  chart.high = ui.Label(prefix + "High", parent, {kChartLeft, floor - 22}, {kAxisLabel, 18}, "", 12, kMuted,
                        {0.5f, 0.5f});
  return chart;
}

// Works on a copy, so the caller's histogram keeps its range. With start 10, width 5 and value 3,
// two empty bins are put in front and start becomes 0. An empty histogram or a value that is not
// finite comes back unchanged.
StatsHistogram Reaching(const StatsHistogram& histogram, double value) {
  StatsHistogram grown = histogram;
  if (grown.counts.empty() || !std::isfinite(value)) return grown;
  // Empty bins out to the player's value, so a run outside everybody's is marked where it is
  // (a far one stays on the nearest end bar).
  for (int added = 0; value < grown.start && added < kMaxReach; ++added) {
    grown.start -= grown.width;
    grown.counts.insert(grown.counts.begin(), 0);
  }
  // A bin includes its start but not its end, so a value exactly at End() needs one more bin,
  // while one equal to start is already inside.
  for (int added = 0; value >= grown.End() && added < kMaxReach; ++added) grown.counts.push_back(0);
  return grown;
}

}  // namespace

void ShowChart(const StatsChart& chart, const StatsHistogram& histogram, double value, bool whole, int& better) {
  // Widening comes before regrouping, so that the added bins are merged too: 18 bins grown by 10
  // would be 28, more than the 20 bars there are.
  const StatsHistogram shown = Reaching(histogram, value).Regrouped(StatsPanel::kBars);
  // A negative index means the value falls in no bin; then no bar is marked, better stays 0 and
  // the marker is hidden.
  const int mine = shown.BinOf(value);
  const int most = shown.counts.empty() ? 0 : *std::max_element(shown.counts.begin(), shown.counts.end());
  // A few bins still spread over a good part of the chart.
  const float step = kChartSize.x / static_cast<float>(std::max<std::size_t>(shown.counts.size(), kFewestSlots));
  // The width really used: 4 bins take a step of 230 / 8 = 28.75 and fill 115, while 20 bins take
  // 11.5 and fill all 230.
  const float bars = step * static_cast<float>(shown.counts.size());
  // Whole numbers label the first and last bars they fall in; times the ends of the axis.
  SetText(chart.low, Trimmed(shown.start) + (whole ? "" : "s"));
  // The end itself is outside the last bin, so for whole numbers the largest one inside is End() -
  // 1: bins from 5 up to 9 are labelled 5 and 8.
  SetText(chart.high, whole ? Trimmed(shown.End() - 1.0) : Trimmed(shown.End()) + "s");
  CentreOn(chart.low, whole ? step / 2.0f : 0.0f);
  CentreOn(chart.high, whole ? bars - step / 2.0f : bars);
  // When the bins hold a single whole number, both labels would show the same one, so the high
  // label is hidden.
  if (Text* high = chart.high.Get()) high->gameObject().SetActive(!(whole && shown.End() - 1.0 <= shown.start));
  better = 0;
  // Runs in the player's own bin are not counted. With counts 3, 5, 2 and the player in the first
  // bin, better is 7. The test i >= 1 ends the loop at once when mine is -1.
  for (int i = mine + 1; i >= 1 && i < static_cast<int>(shown.counts.size()); ++i) better += shown.counts[i];
  for (int i = 0; i < static_cast<int>(chart.bars.size()); ++i) {
    UiImage* bar = chart.bars[static_cast<std::size_t>(i)].Get();
    if (!bar) continue;
    const bool used = i < static_cast<int>(shown.counts.size());
    bar->gameObject().SetActive(used);
    if (!used) continue;
    const int count = shown.counts[static_cast<std::size_t>(i)];
    // Heights are relative to the fullest bin, which gets 84 - 18 = 66; one half as full gets 33.
    // The test on most avoids dividing by zero when all bins are empty.
    const float height = most > 0 ? kTallestBar * static_cast<float>(count) / static_cast<float>(most) : 0.0f;
    if (RectTransform* rect = bar->gameObject().GetComponent<RectTransform>())
      rect->sizeDelta = {step - 2.0f, std::max(height, kEmptyBar)};
    // The step depends on the number of bins, so the bars are placed afresh on each call.
    bar->gameObject().transform().SetLocalPosition({step * static_cast<float>(i) + 1.0f, 0.0f, 0.0f});
    bar->color = i == mine ? kGold : kBar;
    if (i == mine)
      if (Text* you = chart.you.Get()) {
        // On the tallest bar the marker starts at 66 + 2 = 68, and its height of 16 takes it
        // exactly to the chart's top at 84.
        const float above = std::max(height, kEmptyBar) + 2.0f;
        // The marker is 40 wide, so taking off 20 centres it over the middle of the bar.
        you->gameObject().transform().SetLocalPosition({step * (static_cast<float>(i) + 0.5f) - 20.0f, above, 0.0f});
      }
  }
  if (Text* you = chart.you.Get()) you->gameObject().SetActive(mine >= 0);
}

void StatsPanel::OnEnable() {
  // Clears what an earlier result left, so old figures are not shown while the new ones are on
  // their way.
  SetShown(panel, false);
  request.reset();
  HttpClient* client = HttpClient::Installed();
  const TrackBuilder* builder = trackBuilder.Get();
  const Road* road = builder ? builder->SelectedRoad() : nullptr;
  const std::string url = road ? OnlineServices::StatsAddress(road->name) : std::string();
  // With no client, road or address the request stays null, and Update returns at once.
  if (!client || url.empty()) return;
  HttpOptions options;
  options.timeoutSeconds = timeoutSeconds;
  // Connecting gets at most 3 seconds and no more than the whole wait: 5 gives 3, and 2 gives 2.
  options.connectTimeoutSeconds = std::min(timeoutSeconds, 3.0f);
  options.maxReplyBytes = 64 * 1024;
  request = client->Get(url, this, options);
}

void StatsPanel::OnDisable() {
  // The pointer is dropped below even if no client is installed any more to cancel the request.
  if (HttpClient* client = HttpClient::Installed(); client && request) client->Cancel(request);
  request.reset();
  SetShown(panel, false);
}

void StatsPanel::Update() {
  if (!request || !request->Done()) return;
  // The reply is copied, because the reset that follows may destroy the request holding it.
  const HttpReply reply = request->Reply();
  request.reset();
  const GameTracker* watch = tracker.Get();
  const CarCode* code = carCode.Get();
  // A failed run has no time to place.
  if (!watch || !code || watch->failed) return;
  if (reply.isNetworkError || reply.isHttpError) {
    Log::Info("no statistics for the result: " + reply.error);
    return;
  }
  const RoadStatsRead read = ReadRoadStats(reply.text);
  if (!read.stats) {
    Log::Warning("the statistics reply " + read.reason);
    return;
  }
  // Nobody's runs to compare with: nothing worth a panel.
  if (read.stats->runs <= 0) return;
  const RoadStats& stats = *read.stats;
  const std::string runs = std::to_string(stats.runs) + (stats.runs == 1 ? " run" : " runs");
  // ShowChart fills this in, so the chart has to be drawn before the rank line is written. The
  // total comes from the histogram as received; the empty bins added for drawing would not change
  // it.
  int slower = 0;
  ShowChart(time, stats.runTime, watch->timer, false, slower);
  SetText(time.caption, "Run time, " + runs);
  SetText(time.rank, "Yours " + FormatTime(watch->timer) + ", faster than " + std::to_string(slower) + " of " + std::to_string(stats.runTime.Total()));
  const int used = static_cast<int>(code->carCode.size());
  int more = 0;
  ShowChart(commands, stats.commands, used, true, more);
  SetText(commands.caption, "Commands, " + runs);
  SetText(commands.rank, "Yours " + std::to_string(used) + ", fewer than " + std::to_string(more) + " of " + std::to_string(stats.commands.Total()));
  // Shown last, so the panel does not appear with only one chart filled.
  SetShown(panel, true);
}

// Covers the wired handles and the timeout; the charts' widgets and the pending request are left
// out.
void StatsPanel::VisitFields(FieldVisitor& v) {
  Field(v, "tracker", tracker);
  Field(v, "carCode", carCode);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "panel", panel);
  Field(v, "timeoutSeconds", timeoutSeconds);
}

StatsPanel* AddStatsPanel(MainSceneBuild& b, GameObject& result, glm::vec2 at) {
  GameObject* box = b.ui.Box("ResultStats", &result.transform(), at, kPanelSize, {kPanel.r, kPanel.g, kPanel.b, 0.95f}, 14);
  Transform* p = &box->transform();
  b.ui.Label("ResultStatsTitle", p, {0, kPanelSize.y - 40}, {kPanelSize.x, 30}, "AMONG ALL PLAYERS", 16, kGold,
             {0.5f, 0.5f});
  // The component sits on the result and not on the box, which stays inactive until the figures
  // are in; it has to keep running to show the box.
  StatsPanel* stats = result.AddComponent<StatsPanel>();
  // The chart tops are at 354 and 174, 180 apart. The lower chart's axis labels then start at 174
  // - 138 - 22 = 14, just above the panel's bottom edge.
  stats->time = Chart(b.ui, p, "StatsTime", kPanelSize.y - 46);
  stats->commands = Chart(b.ui, p, "StatsCommands", kPanelSize.y - 226);
  box->SetActive(false);
  stats->panel = box;
  stats->tracker = b.screen.tracker;
  stats->carCode = b.code;
  stats->trackBuilder = b.screen.level.builder;
  return stats;
}

}  // namespace voltrix::screens
