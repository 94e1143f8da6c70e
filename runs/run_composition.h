#pragma once
// The one composition of a run: a road's track builder and a template car, a runner and a judge
// wired to them and to each other, and the scene creator that gives each run its world. The
// game's level screen, the headless run, the server's checks and the tests all compose their runs
// here, either as the run core alone (ProgramRunner and RunJudge: nothing shown) or with the level
// screen's views of it (CarCode and GameTracker, whose widgets the caller adds).
//
//   ContentRun run = ComposeContentRun(content, RunViews::LevelScreen);   // objects, all idle
//   ... the caller's widgets and cameras on run.run.code / run.run.tracker ...
//   run.level.builder->gameObject().SetActive(true);
//   run.run.runnerObject->SetActive(true);      // the runner's set-up: the road for editing
//   ChooseRun(run, pack, road, vehicle);         // what the menus choose
//   run.run.runner->carCode = program;
//   run.run.runner->StartProgram();              // ... frames ... run.run.judge->Verdict()
#include "levels/level_content.h"
#include "platform/render/material.h"

namespace voltrix {

class CarCode;
class GameTracker;
class ProgramRunner;
class RunJudge;
class SceneCreator;
class VehicleController2;

/// How long a car may stand still in all before its run fails, and how long a failure stays up
/// before the run ends on it, seconds of game time, as the level screen judges runs.
inline constexpr float kStillFailTime = 5.0f;
inline constexpr float kFailedMessageTime = 2.0f;

/// Which components a run is made of.
enum class RunViews {
  /// The run core alone: a ProgramRunner and a RunJudge.
  None,
  /// The level screen's: a CarCode and a GameTracker, with nothing shown until the caller adds
  /// their widgets.
  LevelScreen,
};

/// What a run is composed of.
struct RunParts {
  /// The track builder with the road catalogue (inactive until the caller activates it).
  TrackBuilder* builder = nullptr;
  /// The template car: its controller holds the vehicle catalogue, its pose is the spawn pose.
  GameObject* templateCar = nullptr;
  /// The command-type table and editor settings for the level screen's runner; null leaves
  /// the runner without them (the run core needs none).
  const ProgramContent* programs = nullptr;
  float stillFailTime = kStillFailTime;
  float failedMessageTime = kFailedMessageTime;
};

/// A composed run. The runner's object is inactive, tagged "CarCode".
struct ComposedRun {
  GameObject* runnerObject = nullptr;
  ProgramRunner* runner = nullptr;
  RunJudge* judge = nullptr;
  SceneCreator* creator = nullptr;
  /// The same two components as the level screen's views; null for RunViews::None.
  CarCode* code = nullptr;
  GameTracker* tracker = nullptr;
};

/// Makes the runner, the judge and the scene creator in the current main scene and wires them
/// to `parts` and to each other.
ComposedRun ComposeRun(const RunParts& parts, RunViews views);

/// A run of the game's own content: the level screen's road catalogue and track builder, the
/// vehicle template with everything the content gives every car, and the run composed over
/// them, its runner linked to the parts of the roads that step with a run.
struct ContentRun {
  LevelScreen level;
  GameObject* templateCar = nullptr;
  VehicleController2* catalogue = nullptr;
  ComposedRun run;
};

/// Composes a run of `content` in the current main scene (its fixed step must be set already).
/// With `paint`, every vehicle model's body wears that one material (the player's colour).
ContentRun ComposeContentRun(const GameContent& content, RunViews views, MaterialPtr paint = nullptr);

/// For runs that no camera shows (the server's checks, headless runs): the cars skip what only
/// shows, the look toward the camera that decides whether their silhouette shows through
/// scenery (a long ray every step), the models' springing, spin and tilt and the skid marks, and
/// the road is built without its combined mesh. None of them moves anything, so the runs drive
/// to the same step and time as watched ones.
void LeaveUnwatched(const ContentRun& run);

/// The menus' choices: the road (stored as the last selected one, as the level selection
/// stores it) and the vehicle the run drives and files its solutions under.
void ChooseRun(const ContentRun& run, int pack, int road, int vehicle);

/// The vehicle `vehicle` of the catalogue drives the runs of `run` and owns their solutions.
void ChooseVehicle(const ComposedRun& run, VehicleController2& catalogue, int vehicle);

/// Registers an empty main scene named "Level" (for a run composed by hand) and loads it.
void LoadEmptyLevelScene();

/// The finish zone's fill colours, empty to full, then the idle colour.
std::vector<glm::vec4> FinishZoneColours();

}  // namespace voltrix
