#include "levels/progress_keys.h"
#include "runs/headless_run.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

#include "content/content_loader.h"
#include "content/program_content.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/util/number_text.h"
#include "programs/program_text.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "runs/run_composition.h"
#include "simulation/car_color.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

// Watches the run after every step of the runner (it is made after the runner, so its fixed
// update follows the runner's): the car's position, and the time limit, which freezes the run
// at exactly the step that reaches it.
class RunRecorder final : public Component {
 public:
  VOLTRIX_COMPONENT(RunRecorder)
  CarCode* runner = nullptr;
  RunReport* report = nullptr;
  float maxSeconds = 0.0f;
  bool timedOut = false;
  /// The run time at the step that reached the limit.
  float timeOutTime = 0.0f;
  const RunOptions* options = nullptr;
  /// Run time of the next picture, seconds.
  float nextFrame = 0.0f;

  void FixedUpdate() override {
    if (!runner || !runner->playProgram || !runner->spawned || !runner->Enabled()) return;
    if (const VehicleController2* car = runner->controller.Get()) {
      if (const RigidBody* body = car->thisRigid.Get()) {
        report->position = body->Position();
        // Compared on whole steps, so the pictures fall on the same steps at any frame rate.
        if (options->onFrame && runner->timer + runner->fixedTimestep * 0.5f >= nextFrame) {
          options->onFrame(report->position, body->Rotation(), runner->timer);
          nextFrame += options->frameEvery;
        }
      }
    }
    if (runner->timer >= maxSeconds) {
      timedOut = true;
      timeOutTime = runner->timer;
      runner->SetEnabled(false);
    }
  }
};


std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<int> Number(const std::string& text, std::size_t count) {
  int number = -1;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (problem != std::errc{} || end != text.data() + text.size() || number < 0 ||
      number >= static_cast<int>(count))
    return std::nullopt;
  return number;
}

int FindPack(const GameContent& content, const std::string& wanted) {
  for (std::size_t i = 0; i < content.packs.size(); ++i) {
    const PackContent& pack = content.packs[i];
    if (Lower(pack.objectName) == Lower(wanted) || Lower(pack.packName) == Lower(wanted)) return static_cast<int>(i);
  }
  return Number(wanted, content.packs.size()).value_or(-1);
}

int FindRoad(const PackContent& pack, const std::string& wanted) {
  for (std::size_t i = 0; i < pack.roads.size(); ++i)
    if (Lower(pack.roads[i].name) == Lower(wanted)) return static_cast<int>(i);
  return Number(wanted, pack.roads.size()).value_or(-1);
}

int FindVehicle(const VehicleContent& content, const std::string& wanted) {
  for (std::size_t i = 0; i < content.vehicles.size(); ++i)
    if (Lower(content.vehicles[i].name) == Lower(wanted)) return static_cast<int>(i);
  return Number(wanted, content.vehicles.size()).value_or(-1);
}

// The vehicle the player chose in the vehicle screen; a store without a usable choice gives the
// vehicle a new player starts with: the one the first road's reference solution drives.
int ChosenVehicle(const GameContent& content) {
  const int count = static_cast<int>(content.vehicles.vehicles.size());
  if (Prefs().HasKey("SelectedVehicle")) {
    const int stored = Prefs().GetInt("SelectedVehicle");
    if (stored >= 0 && stored < count) return stored;
  }
  for (const PackContent& pack : content.packs)
    for (const RoadContent& road : pack.roads)
      if (road.reference.vehicleIndex >= 0 && road.reference.vehicleIndex < count) return road.reference.vehicleIndex;
  return 0;
}

}  // namespace

int VehicleNumber(const VehicleContent& content, const std::string& wanted) { return FindVehicle(content, wanted); }

HeadlessGame ComposeHeadlessGame(const GameContent& content) {
  const ContentRun run = ComposeContentRun(content, RunViews::LevelScreen);
  return {run.level, run.level.builder, run.run.code, run.run.creator, run.templateCar, run.catalogue, run.run.tracker};
}

namespace {

// Simulates the run in an engine of its own; the store is already installed.
void Simulate(const RunOptions& options, const GameContent& content, int pack, int road, int vehicle,
              const ProgramRead& program, RunReport& report) {
  Engine engine;
  Physics::Install(engine);
  LoadEmptyLevelScene();
  Time::SetFixedDeltaTime(content.programs.fixedStep);
  // Enough fixed steps per frame for any fast-forward at any frame rate: none is ever dropped.
  Time::SetMaxFixedStepsPerFrame(1000);

  // The player's colour on every model, as the vehicle screen paints it.
  const glm::vec4 own = content.vehicles.vehicles[static_cast<std::size_t>(vehicle)].defaultColor;
  MaterialPtr paint = Material::Create("lit", ParseCarColor(Prefs().GetString("CarColor")).value_or(own));
  paint->name = "VehiclePaint";
  report.carColor = CarColorText(paint->Color());
  const ContentRun run = ComposeContentRun(content, RunViews::LevelScreen, paint);
  CarCode* code = run.run.code;
  GameTracker* tracker = run.run.tracker;

  RunRecorder* recorder = GameObject::Create("RunRecorder")->AddComponent<RunRecorder>();
  recorder->runner = code;
  recorder->report = &report;
  recorder->maxSeconds = options.maxSeconds;
  recorder->options = &options;

  HeadlessDriver driver(engine, options.frameRate);
  run.level.builder->gameObject().SetActive(true);
  run.run.runnerObject->SetActive(true);
  driver.RunFrames(2);
  // The menus' choices: the road in the level selection, the car in the vehicle selection.
  ChooseRun(run, pack, road, vehicle);
  code->carCode = program.commands;
  tracker->lastSetTime = options.timeScale;

  if (options.beforePlay) options.beforePlay(content, run);
  const auto started = std::chrono::steady_clock::now();
  code->StartProgram();
  // Generous: the start-up, the run, the failure banner or the award reveals.
  const float gameSeconds = options.maxSeconds + kFailedMessageTime + 10.0f;
  const long frameLimit = static_cast<long>(gameSeconds * options.frameRate / options.timeScale) + 200;
  static_cast<void>(driver.RunUntil(
      [&] {
        if (tracker->levelComplete && tracker->awardStepDone) return true;
        if (recorder->timedOut) return true;
        return tracker->failed && !code->playProgram;
      },
      frameLimit));
  report.simSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (options.afterRun) options.afterRun();

  report.time = recorder->timedOut && !tracker->levelComplete ? recorder->timeOutTime : tracker->timer;
  report.steps = static_cast<int>(std::lround(static_cast<double>(report.time) / code->fixedTimestep));
  if (tracker->levelComplete && tracker->awardStepDone) {
    report.outcome = "complete";
  } else if (tracker->failed && !recorder->timedOut) {
    report.outcome = "failed";
    report.failure = tracker->failureReason;
  } else {
    report.outcome = "timeout";
  }
  report.timeText = FormatTime(report.time);
  report.completeAward = tracker->completeAward;
  report.timeAward = tracker->timeAward;
  report.commandAward = tracker->commandAward;
  report.newBestTime = tracker->newBestTime;
  report.newBestCommands = tracker->newBestCommands;
  report.unlocked = tracker->unlockedVehicles;
  // Nothing of the run's progress may be missing from the file unnoticed: the verdict's own
  // commit, or an earlier write of the run (the selection, the auto-saved program).
  report.saveError = !tracker->saveError.empty() ? tracker->saveError : Prefs().SaveProblem();
  report.saved = report.saveError.empty();
  report.awards = Prefs().GetInt(StoreKey::Awards);
  report.packAwards = Prefs().GetInt(PackKeys(content.packs[static_cast<std::size_t>(pack)].objectName).Awards());
  Time::SetTimeScale(1.0f);
}

void AppendNumber(std::string& out, float value) {
  char buffer[32];
  const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, problem == std::errc{} ? end : buffer);
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

RunChoice ChooseFromContent(const GameContent& content, const RunOptions& options) {
  RunChoice choice;
  choice.pack = FindPack(content, options.pack);
  if (choice.pack < 0) return choice.error = "unknown pack \"" + options.pack + "\"", choice;
  const PackContent& packContent = content.packs[static_cast<std::size_t>(choice.pack)];
  choice.road = FindRoad(packContent, options.road);
  if (choice.road < 0)
    return choice.error = "unknown road \"" + options.road + "\" in pack " + packContent.objectName, choice;
  const RoadContent& roadContent = packContent.roads[static_cast<std::size_t>(choice.road)];
  // No vehicle asked for leaves the choice to the store (RunRoad reads it there).
  choice.vehicle = options.vehicle.empty() ? -1 : FindVehicle(content.vehicles, options.vehicle);
  if (choice.vehicle < 0 && !options.vehicle.empty())
    return choice.error = "unknown vehicle \"" + options.vehicle + "\"", choice;
  if (roadContent.forceVehicleType >= 0) choice.vehicle = roadContent.forceVehicleType;
  return choice;
}

RunReport RunRoad(const RunOptions& options) {
  RunReport report;
  if (!(options.frameRate > 0.0f)) return report.error = "the frame rate must be above 0", report;
  if (!(options.timeScale > 0.0f)) return report.error = "the time scale must be above 0", report;
  if (!(options.maxSeconds > 0.0f)) return report.error = "the run needs more than 0 seconds", report;
  if (!(options.frameEvery > 0.0f)) return report.error = "the picture interval must be above 0", report;
  const GameContentRead read =
      options.contentFolder.empty() ? LoadGameContent() : LoadGameContent(options.contentFolder);
  if (!read.content) {
    report.brokenContent = true;
    return report.error = read.error, report;
  }
  const GameContent& content = *read.content;

  // No asked vehicle: the store's choice is read once the store is open.
  const RunChoice choice = ChooseFromContent(content, options);
  if (!choice.error.empty()) return report.error = choice.error, report;
  const int pack = choice.pack;
  const int road = choice.road;
  int vehicle = choice.vehicle;
  const PackContent& packContent = content.packs[static_cast<std::size_t>(pack)];
  const RoadContent& roadContent = packContent.roads[static_cast<std::size_t>(road)];
  const ProgramRead program = ReadProgram(options.program);
  if (program.error) return report.error = "bad program text: " + program.error->Describe(), report;
  if (program.commands.empty()) return report.error = "bad program text: it has no commands", report;

  report.pack = packContent.objectName;
  report.road = road;
  report.roadName = roadContent.name;
  report.commands = static_cast<int>(program.commands.size());

  std::optional<ScratchStore> scratch;
  std::optional<PreferenceStore> named;
  if (options.prefsFile.empty()) {
    scratch.emplace("run");
  } else {
    // A folder is a mistake in the arguments; a store that cannot be written is still run with,
    // and the report says the progress was not saved.
    const std::filesystem::path file(options.prefsFile);
    std::error_code problem;
    if (std::filesystem::is_directory(file, problem))
      return report.error = "the store " + options.prefsFile + " is a folder, not a file", report;
    named.emplace(file);
  }
  ScopedPrefs lent(scratch ? scratch->Store() : *named);
  // Without an asked vehicle the store's choice drives, unless the road imposes one.
  if (vehicle < 0) vehicle = ChosenVehicle(content);
  report.vehicle = vehicle;
  report.vehicleName = content.vehicles.vehicles[static_cast<std::size_t>(vehicle)].name;
  Simulate(options, content, pack, road, vehicle, program, report);
  return report;
}

std::string RunReportJson(const RunReport& report) {
  char time[32];
  std::snprintf(time, sizeof time, "%.9g", static_cast<double>(report.time));
  std::string out = "{\"pack\": " + JsonText(report.pack);
  out += ", \"road\": " + std::to_string(report.road);
  out += ", \"roadName\": " + JsonText(report.roadName);
  out += ", \"vehicle\": " + std::to_string(report.vehicle);
  out += ", \"vehicleName\": " + JsonText(report.vehicleName);
  out += ", \"carColor\": " + JsonText(report.carColor);
  out += ", \"commands\": " + std::to_string(report.commands);
  out += ", \"outcome\": " + JsonText(report.outcome);
  out += ", \"failure\": " + (report.failure.empty() ? std::string("null") : JsonText(report.failure));
  out += ", \"time\": " + std::string(time);
  out += ", \"timeText\": " + JsonText(report.timeText);
  out += ", \"steps\": " + std::to_string(report.steps);
  out += ", \"awards\": {\"complete\": " + std::string(Bool(report.completeAward)) +
         ", \"time\": " + Bool(report.timeAward) + ", \"commands\": " + Bool(report.commandAward) + "}";
  out += ", \"newBest\": {\"time\": " + std::string(Bool(report.newBestTime)) +
         ", \"commands\": " + Bool(report.newBestCommands) + "}";
  out += ", \"totals\": {\"awards\": " + std::to_string(report.awards) +
         ", \"packAwards\": " + std::to_string(report.packAwards) + "}";
  out += ", \"saved\": " + std::string(Bool(report.saved));
  out += ", \"unlocked\": [";
  for (std::size_t i = 0; i < report.unlocked.size(); ++i)
    out += (i ? ", " : "") + std::to_string(report.unlocked[i]);
  out += "], \"final\": {\"position\": [";
  AppendNumber(out, report.position.x);
  out += ", ";
  AppendNumber(out, report.position.y);
  out += ", ";
  AppendNumber(out, report.position.z);
  char wall[32];
  std::snprintf(wall, sizeof wall, "%.6f", report.simSeconds);
  out += "]}, \"simSeconds\": " + std::string(wall) + "}";
  return out;
}

}  // namespace voltrix
