/*
 * Runs one whole race on the calling thread and returns a filled report. Options, content and
 * store are settled first, then the opponent service is asked, and only then does the road run
 * start, with two callbacks: one composes and starts the opponent's scene before play, the other
 * reads how far the replay got. Both callbacks share the `report` and `side` locals of RunRace, so
 * they are valid only while that call lasts. A completed run is settled in the store, and a
 * personal best is uploaded. The JSON writer at the end works from the finished report alone.
 */
#include "online/headless_race.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <thread>

#include "content/content_loader.h"
#include "levels/level_content.h"
#include "levels/part_components.h"
#include "levels/track_builder.h"
#include "online/multi_car_code.h"
#include "online/opponent_scene.h"
#include "online/race_result.h"
#include "platform/core/scene.h"
#include "platform/net/http_client.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/scratch_store.h"
#include "platform/util/random.h"
#include "runs/headless_run.h"
#include "runs/run_composition.h"
#include "simulation/vehicle_controller.h"
#include "simulation/vehicle_models.h"

namespace voltrix {

namespace {

// Also the message for HTTP errors that carry no usable refusal, for example a 500 reply or a 404
// with an empty body.
constexpr const char* kNoConnection =
    "Error Finding Player:\nPlease check your internet connection\nor try again later";
constexpr const char* kCorrupted = "Error Finding Player: Download corrupted\nPlease try again later";

// A POST that the caller waits for: the client is polled until the request is done.
HttpReply PostAndWait(const std::string& url, const std::vector<WireField>& fields, double timeoutSeconds) {
  // The client lives only for this call, so the reply is returned by value once the request is
  // done.
  HttpClient client;
  HttpOptions options;
  options.timeoutSeconds = timeoutSeconds;
  // Connecting may use at most 5 seconds of the whole allowance: a timeout of 10 gives 5, a
  // timeout of 3 gives 3.
  options.connectTimeoutSeconds = std::min(timeoutSeconds, 5.0);
  std::vector<FormField> form(fields.begin(), fields.end());
  auto request = client.PostForm(url, form, {}, options);
  while (!request->Done()) {
    // Polling moves the request forward on this thread. The second check skips the sleep when that
    // poll finished it; the loop has no clock of its own and ends when the request reports done.
    client.Poll();
    if (!request->Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request->Reply();
}

// Drops the slashes at the end, however many, so that adding "/opponent" or "/upload" does not
// double them. A text made of slashes alone becomes empty and is refused by the scheme check in
// RunRace.
std::string Trimmed(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// The race name: the one asked for, the stored one, or a new "Player" name (not stored).
std::string RaceName(const RaceOptions& options, const PreferenceStore& store) {
  if (!options.name.empty()) return options.name;
  if (store.HasKey("UserName")) return store.GetString("UserName");
  // The name is drawn anew at each call, so RunRace calls this once and uses the same result for
  // the request, the upload and the report.
  std::random_device device;
  Random random(static_cast<std::int32_t>(device()));
  return "Player" + std::to_string(random.Range(10000, 99999));
}

// Builds the opponent's side in an additive scene. The order matters: the scene builder is
// registered, loading runs it and fills `side`, and only then can the replay be started from
// `side`.
void ComposeOpponent(const GameContent& content, const ContentRun& run, const OpponentRun& opponent,
                     float writeSeconds, OpponentSide& side) {
  SceneManager::Register(kOpponentScene, [&](Scene& scene) {
    side = ComposeOpponentSide(content, scene);
    MultiCarCode* replay = side.Replay();
    replay->selectedVehicle = opponent.vehicle;
    // The race clock started when the player began writing; PLAY comes `writeSeconds` later.
    replay->waitTime = std::max(0.0f, opponent.totalTime - opponent.runTime - writeSeconds);
    // With a total of 50, a run of 20 and 12 seconds of writing, the wait is 50 - 20 - 12 = 18
    // seconds. Had the player written for 40 seconds the sum would be -10, which is raised to 0,
    // so the opponent starts together with the player.
    replay->runTime = opponent.runTime;
    // Loading appends to the runner's list, so this counts on the newly composed runner holding no
    // commands yet.
    replay->LoadProgram(opponent.program);
    // The same road as the player's, built at once into this scene.
    TrackBuilder* builder = side.builder;
    // The pack and road have to be chosen before the build, because BuildRoad takes no road
    // argument.
    builder->selectedPack = run.level.builder->selectedPack;
    builder->selectedRoad = run.level.builder->selectedRoad;
    builder->BuildRoad(&scene, false);
  });
  SceneManager::LoadAdditive(kOpponentScene);
  // The builder above refers to this call's locals: none may outlive it.
  SceneManager::Register(kOpponentScene, [](Scene&) {});
  if (MultiCarCode* replay = side.Replay()) replay->StartProgram();
}

// Writes the shortest digits that read back as the same float, with a point as the decimal sign in
// any locale: 32.5 gives "32.5". If the conversion fails, nothing is added.
void Append(std::string& out, float value) {
  char buffer[32];
  const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, problem == std::errc{} ? end : buffer);
}

// Quotes a text for JSON. Quotes, backslashes and newlines are escaped; other control characters,
// which JSON does not allow bare inside a string, are dropped.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // The cast below matters where char is signed: without it the bytes of non-ASCII UTF-8
      // letters would be negative and fall out with the control characters.
      out += "\\n";
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      out += c;
    }
  }
  return out + "\"";
}

const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

// Bad options leave through `error`, a failed search through `raceError`, and both leave the tally
// untouched. In the early returns the comma sets the field first and then yields the report.
RaceReport RunRace(const RaceOptions& options) {
  RaceReport report;
  const std::string server = Trimmed(options.serverUrl);
  if (server.rfind("http://", 0) != 0 && server.rfind("https://", 0) != 0)
    return report.error = "the server must be an http:// or https:// address", report;
  // NaN compares false with everything, so `< 0` alone would let it through; the finite check
  // refuses it along with infinity.
  if (!std::isfinite(options.writeSeconds) || options.writeSeconds < 0.0f)
    return report.error = "the writing time must be 0 seconds or more", report;
  // Written as a negation so that NaN is refused together with zero and negative values.
  if (!(options.maxSeconds > 0.0f)) return report.error = "the run needs more than 0 seconds", report;

  const GameContentRead read =
      options.contentFolder.empty() ? LoadGameContent() : LoadGameContent(options.contentFolder);
  if (!read.content) return report.error = read.error, report;
  // `content`, `pack` and `road` refer into `read`, which therefore has to stay alive until the
  // upload has used the road's name.
  const GameContent& content = *read.content;
  RunOptions run;
  run.pack = options.pack;
  run.road = options.road;
  run.vehicle = options.vehicle;
  run.program = options.program;
  run.maxSeconds = options.maxSeconds;
  run.contentFolder = options.contentFolder;
  // Names are resolved before the service is contacted, so a misspelt road or vehicle costs no
  // request.
  const RunChoice choice = ChooseFromContent(content, run);
  if (!choice.error.empty()) return report.error = choice.error, report;
  // A negative index stands for no vehicle; it has to be stopped here because it indexes the
  // vehicle list below.
  if (choice.vehicle < 0) return report.error = "a race needs a vehicle", report;
  const PackContent& pack = content.packs[static_cast<std::size_t>(choice.pack)];
  const RoadContent& road = pack.roads[static_cast<std::size_t>(choice.road)];
  report.pack = pack.objectName;
  report.roadName = road.name;
  report.vehicle = choice.vehicle;
  report.vehicleType = content.vehicles.vehicles[static_cast<std::size_t>(choice.vehicle)].type;

  // The player's own store, or a scratch one for this race.
  std::optional<ScratchStore> scratch;
  // One of the two stores is filled below and `store` refers to it, so both are declared at this
  // level to outlive that reference.
  std::optional<PreferenceStore> named;
  if (options.prefsFile.empty()) {
    scratch.emplace("race");
  } else {
    // The overload with an error code does not throw; a path that does not exist yet simply counts
    // as no folder.
    std::error_code problem;
    if (std::filesystem::is_directory(options.prefsFile, problem))
      return report.error = "the store " + options.prefsFile + " is a folder, not a file", report;
    named.emplace(std::filesystem::path(options.prefsFile));
  }
  PreferenceStore& store = scratch ? scratch->Store() : *named;
  report.userName = RaceName(options, store);

  // 1. The opponent for this road and vehicle class.
  std::vector<WireField> request = OpponentRequestForm(road.name, report.vehicleType);
  request.emplace_back("userName", report.userName);
  const HttpReply found = PostAndWait(server + "/opponent", request, options.timeoutSeconds);
  // Tested before the general failure below, because a refusal is an HTTP error as well. A 400
  // with the text "name too long" gives "Error Finding Player: name too long".
  if (found.isHttpError && found.status >= 400 && found.status < 500 && !found.text.empty()) {
    // The service refused the request itself (a race name it does not take): say why.
    std::string why = found.text;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    return report.raceError = "Error Finding Player: " + why, report;
  }
  if (found.isNetworkError || found.isHttpError) return report.raceError = kNoConnection, report;
  const OpponentReply reply = ReadOpponentReply(found.text);
  if (reply.kind == OpponentReplyKind::Corrupted) return report.raceError = kCorrupted, report;
  // A free win fills `reply.run` too, so it is replayed and settled in the same way as a recorded
  // opponent.
  report.opponent = reply.run;
  report.freeWin = reply.kind == OpponentReplyKind::FreeWin;

  // 2. The player's run, with the opponent replayed beside it in its own scene. The run is
  // judged in a scratch store of its own: a race earns no road awards or records.
  OpponentSide side;
  run.beforePlay = [&](const GameContent& loaded, const ContentRun& composed) {
    ComposeOpponent(loaded, composed, report.opponent, options.writeSeconds, side);
  };
  run.afterRun = [&] {
    // Without a replay the report keeps its defaults: not spawned and 0 seconds replayed.
    if (const MultiCarCode* replay = side.Replay()) {
      report.opponentSpawned = replay->spawned;
      report.opponentReplayed = replay->timer;
    }
  };
  const RunReport played = RunRoad(run);
  if (!played.Ok()) return report.error = played.error, report;
  report.outcome = played.outcome;
  report.runTime = played.time;
  // Writing plus running, the same sum as the opponent's total: 12 seconds written and 20.5 run
  // give 32.5.
  report.total = options.writeSeconds + played.time;

  // 3. The race's end: only a finished run ends a race.
  if (played.outcome == "complete") {
    // A failed or timed-out run skips this block, so no win or loss is counted and `saved` keeps
    // its default of true.
    const RaceResult result = SettleRace(store, road.name, report.total, report.opponent.totalTime);
    report.won = result.won;
    report.personalBest = result.personalBest;
    report.awardsGained = result.awardsGained;
    report.saveError = result.saveError;
    report.saved = result.saveError.empty();
    // The best total alone decides the upload: a lost race can be a best and is sent, a won race
    // that is no best is not.
    if (result.personalBest) {
      const UploadedRun uploaded{road.name, report.userName, report.vehicle, report.vehicleType,
                                 report.total, report.runTime, options.program};
      const HttpReply sent = PostAndWait(server + "/upload", UploadForm(uploaded), options.timeoutSeconds);
      report.uploaded = !sent.isNetworkError && !sent.isHttpError;
      if (!report.uploaded) {
        // The service's own text says more than the general error, so it is preferred when there
        // is one.
        report.uploadError = sent.isHttpError && !sent.text.empty() ? sent.text : sent.error;
        while (!report.uploadError.empty() && report.uploadError.back() == '\n') report.uploadError.pop_back();
      }
    }
  }
  // Read back after settling, so the totals include this race.
  report.awards = store.GetInt("Awards");
  report.wins = store.GetInt("MultiplayerWins");
  report.losses = store.GetInt("MultiplayerLosses");
  return report;
}

// A race error gives an object with the single key "error". Bad options are not written here, so
// the caller has to look at `report.error` itself.
std::string RaceReportJson(const RaceReport& report) {
  std::string out = "{";
  if (!report.raceError.empty()) return out + "\"error\": " + Json(report.raceError) + "}";
  out += "\"opponent\": {\"name\": " + Json(report.opponent.name) +
         ", \"vehicle\": " + std::to_string(report.opponent.vehicle) + ", \"totalTime\": ";
  Append(out, report.opponent.totalTime);
  out += ", \"runTime\": ";
  Append(out, report.opponent.runTime);
  // One side of the first addition must be a std::string, since two character pointers cannot be
  // added.
  out += ", \"freeWin\": " + std::string(Bool(report.freeWin)) +
         ", \"spawned\": " + Bool(report.opponentSpawned) + ", \"replayed\": ";
  Append(out, report.opponentReplayed);
  out += "}, \"pack\": " + Json(report.pack) + ", \"road\": " + Json(report.roadName) +
         ", \"vehicle\": " + std::to_string(report.vehicle) +
         ", \"vehicleType\": " + std::to_string(report.vehicleType) +
         ", \"userName\": " + Json(report.userName) + ", \"outcome\": " + Json(report.outcome) +
         ", \"runTime\": ";
  Append(out, report.runTime);
  out += ", \"total\": ";
  Append(out, report.total);
  out += ", \"won\": " + std::string(Bool(report.won)) +
         ", \"personalBest\": " + Bool(report.personalBest) + ", \"uploaded\": " + Bool(report.uploaded);
  // The key is present only when an upload was refused or failed, so readers have to treat it as
  // optional.
  if (!report.uploadError.empty()) out += ", \"uploadError\": " + Json(report.uploadError);
  out += ", \"awardsGained\": " + std::to_string(report.awardsGained) +
         ", \"totals\": {\"awards\": " + std::to_string(report.awards) +
         ", \"wins\": " + std::to_string(report.wins) + ", \"losses\": " + std::to_string(report.losses) +
         "}, \"saved\": " + Bool(report.saved) + "}";
  return out;
}

}  // namespace voltrix
