#pragma once
// The game's own adverts, drawn over everything while one is up. The road advert is a short
// showcase: a road of a pack the player has not opened yet, driven by its reference solution
// in a world of its own and followed by a camera of its own, under a caption that says what
// opens it. The others are cards (the daily challenge, racing another player). Every advert
// shows how long it has left and its close control: "Skip" once a skippable advert may be
// skipped, "Close" on a rewarded one, where closing early gives up the reward. Also composes
// the device services' other parts: the reminder, sharing and the developer's screenshots.
#include <memory>
#include <string>

#include "content/content_loader.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "presentation/screens/screen.h"

namespace voltrix {
class Camera;
class HouseAdverts;
class ProgramRunner;
class RunJudge;
class SceneCreator;
class Text;
class TrackBuilder;
class VehicleController2;
}  // namespace voltrix

namespace voltrix::screens {

/// Composes the adverts, the reminder, sharing and screenshots into the main scene (before
/// the screens, which take their references).
void ComposeDeviceParts(MainSceneBuild& build);

/// The road an advert shows off.
struct ShowcaseRoad {
  int pack = -1;
  int road = -1;
  /// Its pack is still closed to the player, and opens at this many awards.
  bool locked = false;
  int awardsNeeded = 0;
};

/// The first pack the player has not opened with `awards`, and of it the road of this `turn`
/// (adverts go round its roads); with every pack open, the road of the turn over all roads.
/// None (-1) when the content has no road.
ShowcaseRoad ChooseShowcaseRoad(const GameContent& content, int awards, int turn);

/// The caption under the showcase: what the road is and how the player opens it.
struct ShowcaseCaption {
  std::string title;
  std::string line;
};
ShowcaseCaption CaptionFor(const GameContent& content, const ShowcaseRoad& shown, int awards);

/// Drives the showcase while a road advert is up: composes a run of its own (road catalogue,
/// builder, template car, runner, judge, scene creator) when the advert starts, drives the
/// chosen road's reference solution again and again until the advert ends, and throws it all
/// away then. Its world is a simulation scene of its own, seen only by `camera`, so neither
/// the player's road nor the player's progress is touched.
class AdvertShowcase final : public Component {
 public:
  VOLTRIX_COMPONENT(AdvertShowcase)
  AdvertShowcase() = default;
  AdvertShowcase(const AdvertShowcase&) = default;

  Handle<HouseAdverts> house;
  /// Follows the car; it draws the showcase's world alone, over the screen.
  Handle<Camera> camera;
  Handle<Text> title;
  Handle<Text> line;
  /// The drive's run time.
  Handle<Text> clock;
  /// The content the showcase composes its run from.
  std::shared_ptr<const GameContent> content;
  /// Real seconds the finished (or failed) drive stays before it starts again.
  float holdAtEnd = 1.5f;

  /// A showcase is on screen (the advert is up and its drive was composed).
  bool Active() const { return static_cast<bool>(root); }
  /// Its camera shows the drive (the car stands in its world).
  bool Drawing() const;
  /// The road being shown.
  const ShowcaseRoad& Shown() const { return shown; }
  /// The showcase run's runner, while one is composed.
  ProgramRunner* Runner() const;

  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  bool Wanted() const;
  void Begin();
  void End();
  Routine Drive();
  void Follow(bool snap);
  Handle<GameObject> root;
  Handle<TrackBuilder> builder;
  Handle<ProgramRunner> runner;
  Handle<RunJudge> judge;
  Handle<SceneCreator> creator;
  Handle<VehicleController2> catalogue;
  ShowcaseRoad shown;
  int turn = 0;
  bool snapCamera = true;
};

class AdvertScreen final : public Screen {
 public:
  AdvertScreen() : Screen("advert", "main-menu") {}
  void Build(MainSceneBuild& build) override;
  /// Esc closes the advert as its control does.
  void Back(Screens& screens) override;
  /// Shown by the advert itself, over every other screen.
  int Layer() const override { return 50; }

 private:
  Handle<HouseAdverts> house;
};

}  // namespace voltrix::screens
