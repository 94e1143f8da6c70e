#pragma once
// A run of the game without a window: composes the level screen from the game's content as the
// game does, selects a pack, road and vehicle as the menus would, presses play through the
// program runner, and lets the run tracker judge the run to its end. Used by `voltrix-sim run`
// and by the tests that prove every road solvable.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "levels/level_content.h"

namespace voltrix {

struct ContentRun;
class CarCode;
class GameObject;
class GameTracker;
class SceneCreator;
class TrackBuilder;
class VehicleController2;
struct GameContent;
struct VehicleContent;

/// The level screen without a window, as the game composes it: the road catalogue and track
/// builder, the runner (inactive until the caller has chosen), the scene creator, the template
/// car with its catalogue, and the run tracker with the level screen's settings.
struct HeadlessGame {
  LevelScreen screen;
  TrackBuilder* builder = nullptr;
  CarCode* code = nullptr;
  SceneCreator* creator = nullptr;
  GameObject* templateCar = nullptr;
  VehicleController2* catalogue = nullptr;
  GameTracker* tracker = nullptr;
};

/// Composes it in the current main scene (an engine with physics must exist). The caller
/// activates the builder and the runner's object.
HeadlessGame ComposeHeadlessGame(const GameContent& content);

/// The vehicle named `wanted` (any case) or numbered so in the catalogue; -1 for none.
int VehicleNumber(const VehicleContent& content, const std::string& wanted);

/// What to run and how the loop around it goes.
struct RunOptions {
  /// Pack: its object name ("Pack1"), its shown name (any case) or its number from 0.
  std::string pack;
  /// Road: its name (any case) or its number in the pack from 0.
  std::string road;
  /// Vehicle: its name (any case) or its number in the catalogue; empty for the player's choice
  /// in the store ("SelectedVehicle", else the vehicle a new player starts with). A road that
  /// imposes a vehicle uses that one instead. The car wears the store's "CarColor" (else the
  /// vehicle's own colour).
  std::string vehicle;
  /// Program text, "type,amount,time,programType:" per command.
  std::string program;
  /// The game's time scale (fast-forward, > 0) and the frames per second of the loop (> 0);
  /// neither changes the simulation.
  float timeScale = 1.0f;
  float frameRate = 60.0f;
  /// Run time after which an undecided run ends as a timeout, seconds of simulated time.
  float maxSeconds = 120.0f;
  /// Preference store file read and written by the run; empty for a fresh scratch store that
  /// is removed afterwards.
  std::string prefsFile;
  /// Content folder; empty for the game's own.
  std::string contentFolder;
  /// Called while the run plays, at the first step of the run and then every `frameEvery`
  /// seconds of simulated time, with the car's pose and the run time (to take pictures of
  /// the run); may be empty. It runs inside the engine, so it may create objects.
  std::function<void(const glm::vec3& carPosition, const glm::quat& carRotation, float time)> onFrame;
  float frameEvery = 0.5f;
  /// Called inside the engine with the content and the composed run just before PLAY is
  /// pressed (a race sets up its opponent beside the run here), and once the run has ended,
  /// before anything is taken down; either may be empty.
  std::function<void(const GameContent&, const ContentRun&)> beforePlay;
  std::function<void()> afterRun;
};

/// The outcome of one run.
struct RunReport {
  /// Empty when the run was simulated; otherwise one sentence naming the bad option.
  std::string error;
  /// The error is the content's (a broken file), not an option's.
  bool brokenContent = false;
  std::string pack;
  int road = 0;
  std::string roadName;
  int vehicle = 0;
  std::string vehicleName;
  /// The car's paint in the stored colour form ("1,0.5,0.25").
  std::string carColor;
  int commands = 0;
  /// "complete", "failed" or "timeout".
  std::string outcome;
  /// The failure's reason, empty unless failed.
  std::string failure;
  /// The run's timer, seconds of simulated time, and as the game shows it ("12.34s").
  float time = 0.0f;
  std::string timeText;
  /// Fixed steps simulated while the program played.
  int steps = 0;
  /// Awards earned by this run.
  bool completeAward = false;
  bool timeAward = false;
  bool commandAward = false;
  /// The run improved the road's best time / least command count.
  bool newBestTime = false;
  bool newBestCommands = false;
  /// The store's totals after the run: all awards, and the pack's.
  int awards = 0;
  int packAwards = 0;
  /// The run's progress reached the store file; when not, `saveError` says which store and why.
  bool saved = true;
  std::string saveError;
  /// Vehicle numbers this run unlocked.
  std::vector<int> unlocked;
  /// The car's last position while it existed.
  glm::vec3 position{0.0f};
  /// Wall-clock seconds of the simulation loop alone (not deterministic).
  double simSeconds = 0.0;

  bool Ok() const { return error.empty(); }
};

/// The pack, road and vehicle that `options` name in `content`, as RunRoad takes them (a road
/// that imposes a vehicle gives that one, and no vehicle asked for gives -1: the store's choice);
/// `error` names the first option that names none.
struct RunChoice {
  int pack = -1;
  int road = -1;
  int vehicle = -1;
  std::string error;
};
[[nodiscard]] RunChoice ChooseFromContent(const GameContent& content, const RunOptions& options);

/// Runs the road. Bad options (unknown pack, road or vehicle, bad program text, a folder given
/// as the store) give a report with `error` set and nothing simulated. A store that cannot be
/// written does not stop the run: its report has `saved` false.
[[nodiscard]] RunReport RunRoad(const RunOptions& options);

/// The report as one JSON object (time with 9 significant digits, position in shortest form).
std::string RunReportJson(const RunReport& report);

}  // namespace voltrix
