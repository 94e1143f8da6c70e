/*
 * Plays one day's challenge without a window and writes the result as JSON. PlayDailyChallenge
 * checks the options, loads the content and lends a preference store, which has to be in place
 * before Play runs because Play and the game read it through Prefs(). Play then builds a game in
 * its own engine, fixes the clock on the wanted day and steps frames until flags on the challenge
 * component show that each phase is over. The report is filled along the way, partly from that
 * component and partly from texts in the store.
 */
#include "runs/headless_challenge.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "content/content_loader.h"
#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "programs/program_text.h"
#include "runs/car_code.h"
#include "runs/challenge_day.h"
#include "runs/challenge_mode.h"
#include "runs/daily_challenge.h"
#include "runs/game_tracker.h"
#include "runs/headless_run.h"
#include "services/ads.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

// Also converts seconds into the frame limits of the waits in Play.
constexpr float kFrameRate = 60.0f;

// "YYYY-MM-DD" of a real calendar day, as noon of that day on the local clock.
std::optional<std::chrono::system_clock::time_point> LocalNoon(const std::string& text) {
  // Ten characters leave room for the date alone, so longer text, such as one with a time of day,
  // is refused before parsing.
  if (text.size() != 10) return std::nullopt;
  return ParseLocalTime(text);
}

// Needs a date that LocalNoon accepts and a store already lent. A `vehicleWanted` of -1 leaves the
// choice to the road.
void Play(const ChallengeOptions& options, const GameContent& content, const ProgramRead& program, int vehicleWanted,
          ChallengeReport& report) {
  Engine engine;
  Physics::Install(engine);
  SceneManager::Register("Level", [](Scene&) {});
  SceneManager::LoadMain("Level");
  Time::SetFixedDeltaTime(content.programs.fixedStep);
  Time::SetMaxFixedStepsPerFrame(1000);
  const auto noon = *LocalNoon(options.date);
  // The clock stands still at noon, so the identifier, the seed and the daily screen all see the
  // same day however long the run takes.
  Time::SetWallClock([noon] { return noon; });

  const HeadlessGame game = ComposeHeadlessGame(content);
  Ads* ads = GameObject::Create("Ads")->AddComponent<Ads>();
  ChallengeMode* challenge = GameObject::Create("ChallengeMode")->AddComponent<ChallengeMode>();
  challenge->tracker = game.tracker;
  challenge->carCode = game.code;
  challenge->trackBuilder = game.builder;
  challenge->ads = ads;
  challenge->challengeTimerText = GameObject::Create("ChallengeClock")->AddComponent<Text>();
  game.tracker->challenge = challenge;

  GameObject* screen = GameObject::Create("Daily");
  // Inactive while its fields are filled in and during the first two frames, so the screen comes
  // up with everything it refers to in place.
  screen->SetActive(false);
  DailyChallenge* daily = screen->AddComponent<DailyChallenge>();
  daily->carCode = game.code;
  daily->trackBuilder = game.builder;
  daily->ads = ads;
  daily->playButton = GameObject::Create("DailyPlay");
  daily->tryAgainButton = GameObject::Create("DailyTryAgain");
  daily->realPlayButton = GameObject::Create("DailyRealPlay")->AddComponent<Button>();
  // Play never calls StartChallengeMode itself; this listener ties the daily screen's button to
  // the `challengeMode` flag awaited below.
  daily->realPlayButton->onClick.AddListener(challenge, &ChallengeMode::StartChallengeMode);

  HeadlessDriver driver(engine, kFrameRate);
  game.builder->gameObject().SetActive(true);
  game.code->gameObject().SetActive(true);
  driver.RunFrames(2);
  screen->SetActive(true);
  report.challenge = TodayChallengeId();
  report.seed = DailySeed(Time::LocalNow());
  const bool playOffered = daily->playButton->ActiveSelf();
  // The two flags must differ: a first play needs the button on offer, a retry needs it gone. With
  // both true, for example, the day is still unplayed and --retry is refused.
  if (options.retry == playOffered) {
    report.error = options.retry ? "today's challenge " + report.challenge + " has not been played yet: leave out --retry"
                                 : "today's challenge " + report.challenge + " was played already: add --retry";
    Time::SetWallClock({});
    return;
  }
  if (options.retry) {
    daily->RestartRun();
  } else {
    daily->StartRun();
  }
  TrackBuilder& builder = *game.builder;
  const PackContent& pack = content.packs[static_cast<std::size_t>(builder.selectedPack)];
  const RoadContent& road = pack.roads[static_cast<std::size_t>(builder.selectedRoad)];
  report.pack = pack.objectName;
  report.packName = pack.packName;
  report.road = builder.selectedRoad;
  report.roadName = road.name;
  // An imposed vehicle beats the wanted one, which beats the reference. With -1 wanted and
  // reference 2 the result is 2, but a road imposing 0 gives 0, since 0 is a valid number.
  int vehicle = vehicleWanted >= 0 ? vehicleWanted : road.reference.vehicleIndex;
  if (road.forceVehicleType >= 0) vehicle = road.forceVehicleType;
  game.catalogue->selectedVehicle = vehicle;
  // The challenge's solutions are filed under the vehicle that drives it.
  game.code->loadedVehicle = vehicle;
  report.vehicleName = content.vehicles.vehicles[static_cast<std::size_t>(vehicle)].name;

  // "Ready" 3 2 1, then the clock; the player writes for the given seconds and presses play.
  const long limit = static_cast<long>((challenge->challengeTime + 600.0f) * kFrameRate);
  if (!driver.RunUntil([&] { return challenge->challengeMode; }, limit)) return;
  // Emptied so that a start forced by the clock runs no commands; the player's program goes in
  // only when play is pressed in time.
  game.code->carCode.clear();
  const float playAt = options.writeSeconds;
  static_cast<void>(driver.RunUntil(
      [&] { return challenge->challengeTimer >= playAt || challenge->forceChallengeComplete; }, limit));
  // Read before the program starts, so it tells how the writing phase ended.
  report.forcedStart = challenge->forceChallengeComplete;
  report.clockSeconds = challenge->totalChallengeTime;
  if (!challenge->forceChallengeComplete) {
    game.code->carCode = program.commands;
    game.code->StartProgram();
  }
  static_cast<void>(driver.RunUntil([&] { return challenge->endDone; }, limit));
  report.time = Prefs().GetString("ChallengeTime");
  report.commands = Prefs().GetString("ChallengeCommands");
  // A run that hits the frame limit is "unfinished", whatever time text the store holds.
  report.outcome = challenge->endDone ? (report.time == "DNF" ? "DNF" : "complete") : "unfinished";
  report.awardsGained = challenge->awardsGained;
  report.awards = Prefs().GetInt("Awards");
  Time::SetWallClock({});
  Time::SetTimeScale(1.0f);
}

// Quotes and backslashes are escaped and a newline becomes \n, while other control characters are
// dropped: a"b gives "a\"b".
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    // Without the cast, bytes of 0x80 and above would be negative where char is signed, and UTF-8
    // letters would be lost.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

}  // namespace

ChallengeReport PlayDailyChallenge(const ChallengeOptions& options) {
  ChallengeReport report;
  if (!LocalNoon(options.date)) return report.error = "the date \"" + options.date + "\" is not a day (YYYY-MM-DD)", report;
  // Written as a negation so that NaN, which fails every ordered comparison, is refused too.
  if (!(options.writeSeconds >= 0.0f)) return report.error = "the writing time must be 0 seconds or more", report;
  const GameContentRead read =
      options.contentFolder.empty() ? LoadGameContent() : LoadGameContent(options.contentFolder);
  if (!read.content) return report.error = read.error, report;
  const GameContent& content = *read.content;
  int vehicle = -1;
  // An empty name skips the lookup and keeps -1, the value Play takes as "use the road's reference
  // vehicle".
  if (!options.vehicle.empty() && (vehicle = VehicleNumber(content.vehicles, options.vehicle)) < 0)
    return report.error = "unknown vehicle \"" + options.vehicle + "\"", report;
  const ProgramRead program = ReadProgram(options.program);
  if (program.error) return report.error = "bad program text: " + program.error->Describe(), report;

  // Exactly one of the two is filled. Both are declared before `lent`, so the store outlives the
  // loan.
  std::optional<ScratchStore> scratch;
  std::optional<PreferenceStore> named;
  if (options.prefsFile.empty()) {
    scratch.emplace("challenge");
  } else {
    std::error_code problem;
    // The error_code form does not throw, and a path that does not exist yet passes as a new
    // store.
    if (std::filesystem::is_directory(options.prefsFile, problem))
      return report.error = "the store " + options.prefsFile + " is a folder, not a file", report;
    named.emplace(options.prefsFile);
  }
  ScopedPrefs lent(scratch ? scratch->Store() : *named);
  Play(options, content, program, vehicle, report);
  return report;
}

// The report's `error` is not written, so callers should check Ok() first. `time` and `commands`
// are JSON strings because either may be "DNF".
std::string ChallengeReportJson(const ChallengeReport& r) {
  std::string out = "{\"challenge\": " + Json(r.challenge);
  out += ", \"seed\": " + std::to_string(r.seed);
  out += ", \"pack\": " + Json(r.pack);
  out += ", \"packName\": " + Json(r.packName);
  out += ", \"road\": " + std::to_string(r.road);
  out += ", \"roadName\": " + Json(r.roadName);
  out += ", \"vehicleName\": " + Json(r.vehicleName);
  out += ", \"outcome\": " + Json(r.outcome);
  out += ", \"time\": " + Json(r.time);
  out += ", \"commands\": " + Json(r.commands);
  out += ", \"clockSeconds\": " + std::to_string(r.clockSeconds);
  out += ", \"forcedStart\": " + std::string(r.forcedStart ? "true" : "false");
  out += ", \"awardsGained\": " + std::to_string(r.awardsGained);
  out += ", \"totals\": {\"awards\": " + std::to_string(r.awards) + "}}";
  return out;
}

}  // namespace voltrix
