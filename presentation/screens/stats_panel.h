#pragma once
// Beside the result: where the player's run time and command count fall among every player's
// verified runs on the road, as two small histograms from the statistics service with the
// player's bar marked. Asked for each time the result opens; left out quietly while online play
// is off, when the request fails or the reply cannot be read, and for a failed run.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/net/http_client.h"

namespace voltrix {

class CarCode;
class GameTracker;
class Text;
class TrackBuilder;
class UiImage;
struct StatsHistogram;

namespace screens {

struct MainSceneBuild;

/// One histogram's widgets: its caption, its bars, the player's marker and the ends of its axis.
struct StatsChart {
  Handle<Text> caption;
  Handle<Text> rank;
  std::vector<Handle<UiImage>> bars;
  Handle<Text> you;
  Handle<Text> low;
  Handle<Text> high;
};

class StatsPanel final : public Component {
 public:
  VOLTRIX_COMPONENT(StatsPanel)
  /// Bars per histogram (neighbouring bins are merged to fit).
  static constexpr int kBars = 20;

  Handle<GameTracker> tracker;
  Handle<CarCode> carCode;
  Handle<TrackBuilder> trackBuilder;
  /// Shown once the figures are in.
  Handle<GameObject> panel;
  StatsChart time;
  StatsChart commands;
  /// Seconds of real time to wait for the service.
  float timeoutSeconds = 5.0f;

  /// The result opened: asks for the road's figures.
  void OnEnable() override;
  /// The result closed: the request goes and the panel hides.
  void OnDisable() override;
  /// Shows the figures once they are in.
  void Update() override;

  void VisitFields(FieldVisitor& v) override;

 private:
  std::shared_ptr<HttpRequest> request;
};

/// Builds the panel at `at` on the result box `result` and wires it to the run's parts.
StatsPanel* AddStatsPanel(MainSceneBuild& b, GameObject& result, glm::vec2 at);

/// Draws `histogram` in `chart`'s bars with the bar of `value` marked, the axis's ends labelled
/// (`whole`: command counts, else seconds); `better` says how many runs lie in later bins
/// (slower, or more commands).
void ShowChart(const StatsChart& chart, const StatsHistogram& histogram, double value, bool whole, int& better);

}  // namespace screens
}  // namespace voltrix
