/*
 * Drives a race from the menu to its result. Play keeps the name and shows the race button,
 * GetOpponent starts a routine that asks the service, shows the versus screen, loads the
 * opponent's scene and starts both cars, and MultiplayerEnd settles the result and uploads a best.
 * Update watches for the player walking away. `playing` means a race is wanted, `finding` that the
 * search routine is at work, and the tracker's `multiplayer` flag that a race is on; the routine
 * checks again after its waits, because the menus can change meanwhile.
 */
#include "online/multiplayer.h"

#include <charconv>
#include <cmath>
#include <random>

#include "effects/menu_slide.h"
#include "effects/pulse_ui.h"
#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "online/multi_car_code.h"
#include "online/online_services.h"
#include "online/online_wire.h"
#include "online/opponent_scene.h"
#include "online/race_result.h"
#include "platform/audio/audio_source.h"
#include "platform/core/fields.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/util/log.h"
#include "platform/util/number_text.h"
#include "platform/util/random.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/text_input.h"
#include "platform/widgets/ui_image.h"
#include "programs/program_text.h"
#include "runs/car_code.h"
#include "runs/game_tracker.h"
#include "runs/level_select.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

// The same keys are used by the race without a window, so both show one name and one tally when
// they share a store.
constexpr const char* kUserName = "UserName";
constexpr const char* kWins = "MultiplayerWins";
constexpr const char* kLosses = "MultiplayerLosses";
// The volume of the versus clip and the race's win and lose clips; the pitch of the last beep.
constexpr float kHalfVolume = 0.5f;
constexpr float kGoPitch = 1.5f;
// How long the opponent's scene may take to appear before the race is given up, seconds.
constexpr float kSceneWait = 5.0f;
// The name tag floats this far over the opponent car's origin, world units; its box is this
// large, canvas units.
constexpr float kTagHeight = 2.4f;
constexpr glm::vec2 kTagSize{220.0f, 26.0f};
constexpr glm::vec4 kAhead{0.4f, 0.95f, 0.5f, 1.0f};
constexpr glm::vec4 kBehind{1.0f, 0.45f, 0.35f, 1.0f};
constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// A missing field reads as empty text, which leaves the verdict to the name check.
std::string FieldText(const Handle<TextInput>& field) {
  const TextInput* f = field.Get();
  return f ? f->Value() : std::string();
}

// The player's vehicle and its class, as the race uses them.
std::pair<int, int> PlayerVehicle(const VehicleController2* catalogue) {
  // Without a catalogue both numbers are 0. An index outside the list is passed on as it is, with
  // the selected type as its class, so the list is not read out of range.
  if (!catalogue) return {0, 0};
  const int chosen = catalogue->selectedVehicle;
  if (chosen < 0 || chosen >= static_cast<int>(catalogue->vehicles.size())) return {chosen, catalogue->selectedType};
  return {chosen, static_cast<int>(catalogue->vehicles[static_cast<std::size_t>(chosen)].type)};
}

// A service's refusal of the request itself comes back as one sentence; it is shown as is.
std::string Refusal(const HttpReply& reply) {
  // An empty result means this was no refusal: a network failure, a status outside 400 to 499, or
  // a reply without text. The callers then fall back on a message of their own.
  if (!reply.isHttpError || reply.status < 400 || reply.status >= 500 || reply.text.empty()) return {};
  std::string why = reply.text;
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  return why;
}

}  // namespace

// Makes the end of the race callable by name as an operation, so the text here has to match the
// one the caller uses.
Multiplayer::Multiplayer() { DefineOperation("MultiplayerEnd", &Multiplayer::MultiplayerEnd); }

void Multiplayer::Start() {
  ShowTally();
  TextInput* field = userName.Get();
  if (!field) return;
  if (Prefs().HasKey(kUserName)) {
    field->SetValue(Prefs().GetString(kUserName));
  } else {
    // Not stored until the player keeps it: a name of their own may follow.
    std::random_device device;
    Random random(static_cast<std::int32_t>(device()));
    field->SetValue("Player" + std::to_string(random.Range(10000, 99999)));
  }
}

void Multiplayer::ShowTally() {
  SetText(wins, std::to_string(Prefs().GetInt(kWins)));
  SetText(losses, std::to_string(Prefs().GetInt(kLosses)));
}

// The result tells whether the name is acceptable, not whether it was stored: a failed save is
// logged and still lets the player in.
bool Multiplayer::SaveUserName() {
  const std::string name = FieldText(userName);
  if (const std::string problem = RaceNameProblem(name); !problem.empty()) {
    SetText(userNameProblem, problem);
    return false;
  }
  // Removes the complaint about an earlier name.
  SetText(userNameProblem, "");
  if (!Prefs().SetString(kUserName, name)) Log::Warning("The race name was not saved: " + Prefs().SaveProblem());
  return true;
}

void Multiplayer::Play() {
  // The name on the field is the one raced under: a refused one stops the way in.
  if (!SaveUserName()) return;
  playing = true;
  SetRaceButtons(true);
}

// The race button and the normal level buttons exclude each other. RaceStillAsked looks at the
// race button, so hiding it here also calls off a search under way.
void Multiplayer::SetRaceButtons(bool racing) {
  SetShown(levelAwards, !racing);
  SetShown(levelPlay, !racing);
  for (const Handle<GameObject>& pack : copsPack) SetShown(pack, !racing);
  SetShown(multiPlay, racing);
}

// The tracker owns this flag; without a tracker no race is on.
bool Multiplayer::RaceOn() const {
  const GameTracker* tracker = gameTracker.Get();
  return tracker && tracker->multiplayer;
}

void Multiplayer::Update() {
  const GameObject* menu = mainMenu.Get();
  const bool menuBack = menu && menu->ActiveInHierarchy();
  // Handled first, so that the check on `finding` below already sees the race button hidden in
  // this same frame.
  if (playing && menuBack) {
    playing = false;
    SetRaceButtons(false);
  }
  // Going back while an opponent is sought or counted down calls the race off at once; the
  // matchmaking routine ends at its next step.
  if (finding && !RaceStillAsked()) {
    // Only the screens are hidden here. `finding` stays set until the routine has cleaned up after
    // itself, which keeps a second search from starting over the first one.
    SetShown(vsMenu, false);
    SetShown(findingPlayer, false);
  }
  // A race ends with its result screen, or when the player walks out of it to the menus.
  if (RaceOn()) {
    const CarCode* code = mainCarCode.Get();
    // A race needs both the player's runner and the level screen to be active; losing either one
    // ends it.
    const bool onLevel = code && code->gameObject().ActiveInHierarchy() && levelScreen && levelScreen->ActiveInHierarchy();
    if (menuBack || !onLevel) LeaveRace();
  }
}

void Multiplayer::LateUpdate() {
  // The road's saved solutions are not the player's to use in a race; the level screen keeps
  // bringing them back while the player edits.
  if (RaceOn())
    if (GameTracker* tracker = gameTracker.Get()) SetShown(tracker->loadSavesButton, false);
  // Both calls run in each frame, race or not, because they also hide their texts: without a
  // replay each turns its own off.
  TrackGap();
  PlaceNameTag();
}

// One search at a time: a second routine would overwrite the request, the opponent's fields and
// the scene handles of the first.
void Multiplayer::GetOpponent() {
  if (finding || !gameObject().ActiveInHierarchy()) return;
  StartRoutine(FindOpponent());
}

bool Multiplayer::RaceStillAsked() const {
  // The race was asked for from the race button of the road choice; a player who has gone back
  // from there (Esc, the menu) has called it off.
  const GameObject* button = multiPlay.Get();
  return playing && button && button->ActiveInHierarchy();
}

// Takes back what the search has set up, at whichever step it stopped: RemoveScene copes with a
// scene that was never loaded. The routine must return right after calling this, since clearing
// `finding` lets a new search begin.
void Multiplayer::CallOffRace() {
  SetShown(vsMenu, false);
  RemoveScene();
  if (CarCode* code = mainCarCode.Get()) code->challengeMode = false;
  finding = false;
}

// Each numbered step needs the one before it. On the way to the start, waits are followed by a
// check that the race is still wanted, and handles are mostly fetched again rather than kept
// across a wait.
Routine Multiplayer::FindOpponent() {
  // 1.
  finding = true;
  raceEnded = false;
  personalBest = false;
  SetText(findingPlayerText, kFinding);
  SetShown(findingPlayer, true);
  const TrackBuilder* main = mainTrackBuilder.Get();
  const Road* road = main ? main->lastLoadedRoad.Get() : nullptr;
  // The road last loaded is preferred; the selected one stands in when none is loaded.
  if (!road && main) road = main->SelectedRoad();
  const auto [playerVehicle, vehicleType] = PlayerVehicle(mainController.Get());
  std::string error;
  HttpClient* client = HttpClient::Installed();
  const std::string address = downloadURL.empty() ? OnlineServices::Address(OnlineServices::kOpponentPath) : downloadURL;
  // A set `downloadURL` takes the place of the services' address and also gets past the check that
  // the services are off.
  if (!client || (downloadURL.empty() && OnlineServices::IsOff())) {
    error = std::string("Error Finding Player:\n") + OnlineServices::kOffNotice;
  } else if (address.empty()) {
    // The game's own server is still on its way up.
    error = "Error Finding Player:\nThe game's server is still starting\nPlease try again in a moment";
  } else if (!road) {
    error = kCorrupted;
  } else {
    std::vector<FormField> form = OpponentRequestForm(road->name, vehicleType);
    // The services leave out the asker's own runs.
    if (const std::string name = Prefs().GetString(kUserName); RaceNameProblem(name).empty())
      form.emplace_back("userName", name);
    HttpOptions options;
    options.timeoutSeconds = timeoutSeconds;
    // Connecting gets at most 5 seconds of the allowance: 10 gives 5, 3 gives 3.
    options.connectTimeoutSeconds = std::min<double>(timeoutSeconds, 5.0);
    request = client->PostForm(address, form, this, options);
    co_await Completion(request);
    // Copied, because the request is released on the next line.
    const HttpReply reply = request->Reply();
    request.reset();
    // 2-3.
    if (const std::string why = Refusal(reply); !why.empty()) {
      // A refusal is an HTTP error too, so it is looked for before the general connection message.
      error = "Error Finding Player: " + why;
    } else if (reply.isNetworkError || reply.isHttpError) {
      error = kNoConnection;
    } else {
      const OpponentReply read = ReadOpponentReply(reply.text);
      // Fetched after the wait, so the vehicle count is the one that holds now.
      const VehicleController2* catalogue = mainController.Get();
      const int vehicles = catalogue ? static_cast<int>(catalogue->vehicles.size()) : 0;
      const OpponentRun& run = read.run;
      // A run no car of this game can drive, or with times no race can have, is as unreadable
      // as a broken reply.
      const bool usable = run.vehicle >= 0 && run.vehicle < vehicles && std::isfinite(run.totalTime) &&
                          std::isfinite(run.runTime) && run.runTime >= 0.0f && run.totalTime >= run.runTime;
      // A total of 50 with a run of 20 passes. A total of 15 with a run of 20 does not, because
      // the writing time would be -5 seconds and the replay's wait is made from that difference.
      if (read.kind == OpponentReplyKind::Corrupted || !usable) {
        error = kCorrupted;
      } else {
        // Stored only once the whole reply has passed, so a failed search leaves the fields as
        // they were.
        theirName = run.name;
        vehicle = run.vehicle;
        totalTime = run.totalTime;
        runTime = run.runTime;
        program = run.program;
      }
    }
  }
  if (!error.empty()) {
    SetText(findingPlayerText, error);
    // `finding` stays set while the message is up, so the race button starts no new search until
    // it has gone.
    co_await WaitSeconds(kErrorTime);
    SetShown(findingPlayer, false);
    finding = false;
    co_return;
  }

  // 4. The versus screen.
  SetShown(findingPlayer, false);
  if (!RaceStillAsked()) {
    CallOffRace();
    co_return;
  }
  // Set from the versus screen on. The ways out have to lower it again: CallOffRace, the failed
  // set-up below and LeaveRace each do.
  if (CarCode* code = mainCarCode.Get()) code->challengeMode = true;
  SetText(vsYou, FieldText(userName));
  SetText(vsThem, theirName);
  SetText(vsCountdown, "");
  SetShown(vsMenu, true);
  for (const Handle<MenuSlide>* plate : {&youSlide, &themSlide}) {
    MenuSlide* slide = plate->Get();
    if (!slide) continue;
    // Each race's plates come in from off the screen again.
    if (RectTransform* rect = slide->menu.Get(); rect && slide->startPos != glm::vec3(0.0f))
      rect->SetLocalPosition(slide->startPos);
    // A start position of zero counts as not recorded; such a plate slides in from where it
    // stands.
    slide->SlideMenu(true);
  }
  if (AudioSource* sound = beeper.Get()) {
    // The start signal of an earlier race leaves this source at a pitch of 1.5.
    sound->SetPitch(1.0f);
    if (vsClip) sound->PlayOneShot(vsClip, kHalfVolume);
  }
  const MenuSlide* plate = youSlide.Get();
  // Both plates slide at once, and the player's plate gives the time for both; without it there is
  // no wait.
  co_await WaitSeconds(plate ? plate->slideTime : 0.0f);
  if (!RaceStillAsked()) {
    CallOffRace();
    co_return;
  }

  // 5. The opponent's scene.
  if (PulseUI* pulse = vsPulse.Get()) pulse->PulseItems();
  // This only begins the set-up. FindCarCode, started inside it, fills `trackBuilder` and
  // `carCode`, possibly some frames later, and the loop below waits for both.
  StartMultiplayer();
  co_await WaitSeconds(1.0f);
  // The second already waited is not counted, so the race is given up about 6 seconds after
  // loading: 1 fixed and up to 5 here.
  for (float waited = 0.0f; !(trackBuilder && carCode) && waited < kSceneWait; waited += Time::DeltaTime())
    co_await NextFrame();
  if (!RaceStillAsked()) {
    CallOffRace();
    co_return;
  }
  TrackBuilder* theirBuilder = trackBuilder.Get();
  MultiCarCode* replay = carCode.Get();
  // Cleans up by itself instead of through CallOffRace, because `finding` has to stay set while
  // the message is shown.
  if (!theirBuilder || !replay || !main) {
    SetShown(vsMenu, false);
    SetText(findingPlayerText, "Error Finding Player:\nThe race could not be set up\nPlease try again later");
    SetShown(findingPlayer, true);
    RemoveScene();
    if (CarCode* code = mainCarCode.Get()) code->challengeMode = false;
    co_await WaitSeconds(kErrorTime);
    SetShown(findingPlayer, false);
    finding = false;
    co_return;
  }

  // 6. The opponent's road and car, ready to go.
  theirBuilder->selectedPack = main->selectedPack;
  // The selection must be made before the build, which takes only the scene to build into.
  theirBuilder->selectedRoad = main->selectedRoad;
  theirBuilder->BuildRoad(multiScene.Get(), false);
  replay->selectedVehicle = vehicle;
  // What is left of the total after the run is the writing time: 50 - 20 = 30 seconds. The check
  // on the reply has made sure it is not negative.
  replay->waitTime = totalTime - runTime;
  replay->runTime = runTime;
  replay->LoadProgram(program);
  SetText(vsCountdown, "Ready");
  co_await WaitSeconds(1.0f);
  if (!RaceStillAsked()) {
    CallOffRace();
    co_return;
  }
  if (TrackBuilder* built = trackBuilder.Get()) HideOpponentRoad(*built);

  // 7-8.
  for (const char* count : {"3", "2", "1"}) {
    SetText(vsCountdown, count);
    if (AudioSource* sound = beeper.Get()) sound->Play();
    // One beep and one second for each number, so a player can still back out during the count.
    co_await WaitSeconds(1.0f);
    if (!RaceStillAsked()) {
      CallOffRace();
      co_return;
    }
  }
  if (AudioSource* sound = beeper.Get()) {
    sound->SetPitch(kGoPitch);
    sound->Play();
  }
  SetShown(vsMenu, false);
  paths.ClearPlayer();
  paths.ClearOpponent();
  // Meant to differ from any run's start time, so that TrackGap takes the first run as a new one.
  lastRunStart = -1.0f;
  // Presses the play button in code, so the player's run starts through the same wiring as a
  // click. The replay and the race clock follow in the same step without a wait between them, so
  // the two sides begin together.
  if (const Button* go = realPlayButton.Get()) go->onClick.Invoke();
  if (MultiCarCode* racing = carCode.Get()) racing->StartProgram();
  if (GameTracker* tracker = gameTracker.Get()) tracker->StartMultiplayerMode(totalTime, theirName);
  // Cleared last: from here on the tracker's flag, not this routine, stands for the race.
  finding = false;
}

// Drops the scene of an earlier race first, then loads a new one and leaves the search for its
// runner to a routine.
void Multiplayer::StartMultiplayer() {
  RemoveScene();
  Scene* scene = SceneManager::LoadAdditive(kOpponentScene);
  if (!scene) {
    // The handles stay empty in this case, so the waiting search runs out of time and tells the
    // player that the race could not be set up.
    Log::Warning("No opponent scene is registered");
    return;
  }
  multiScene = scene;
  physicsScene = PhysicsWorldRef(scene);
  StartRoutine(FindCarCode());
}

Routine Multiplayer::FindCarCode() {
  // A copy, because `multiScene` changes when the race is called off or a new one loads. This
  // routine then still looks for its own scene and ends once that is no longer valid.
  const Handle<Scene> wanted = multiScene;
  for (;;) {
    if (!SceneManager::IsValid(wanted)) co_return;
    for (GameObject* each : FindGameObjectsWithTag(MultiCarCode::kTag)) {
      // The search by tag is not limited to one scene, and an earlier race's scene may still be
      // unloading with a runner of its own.
      if (each->GetScene() != wanted.Get()) continue;
      if (MultiCarCode* found = each->GetComponent<MultiCarCode>()) {
        carCode = found;
        // Without this world the replay would count time but simulate nothing.
        found->thisScene = physicsScene;
        trackBuilder = found->trackBuilder;
        co_return;
      }
    }
    co_await NextFrame();
  }
}

// The handles are emptied at once, without waiting for the unload, so the rest of the class sees
// no opponent from this call on. A second call finds no scene and unloads nothing.
void Multiplayer::RemoveScene() {
  if (Scene* scene = multiScene.Get(); scene && SceneManager::IsValid(multiScene)) SceneManager::UnloadAsync(scene);
  multiScene = nullptr;
  carCode = nullptr;
  trackBuilder = nullptr;
  physicsScene = PhysicsWorldRef();
}

void Multiplayer::UploadGame(const std::string& road, const std::string& name, int selectedVehicle, int selectedType,
                             float total, float run, const std::string& programText) {
  const UploadedRun uploaded{road, name, selectedVehicle, selectedType, total, run, programText};
  // The form is complete before the routine starts, so later changes to the player's program do
  // not reach the upload.
  if (gameObject().ActiveInHierarchy()) StartRoutine(UploadGameInfo(UploadForm(uploaded)));
}

// The form is taken by value: the routine outlives the call that started it, and a reference could
// refer to a form already gone after the first wait.
Routine Multiplayer::UploadGameInfo(std::vector<FormField> form) {
  uploading = true;
  uploadResult.clear();
  HttpClient* client = HttpClient::Installed();
  const std::string address = uploadURL.empty() ? OnlineServices::Address(OnlineServices::kUploadPath) : uploadURL;
  if (!client || address.empty()) {
    uploadResult = "online play is off";
    Log::Info("Error Uploading Game: " + uploadResult + "\nPlease Try Again Later");
    uploading = false;
    co_return;
  }
  HttpOptions options;
  options.timeoutSeconds = timeoutSeconds;
  const std::shared_ptr<HttpRequest> sent = client->PostForm(address, form, this, options);
  co_await Completion(sent);
  // A reference into the request, which `sent` keeps alive until the routine ends.
  const HttpReply& reply = sent->Reply();
  if (reply.isNetworkError || reply.isHttpError) {
    const std::string why = Refusal(reply);
    // The service's own sentence is preferred; otherwise the general error of the reply is kept.
    uploadResult = why.empty() ? reply.error : why;
    Log::Info("Error Uploading Game: " + uploadResult + "\nPlease Try Again Later");
  } else {
    uploadResult = "ok";
    Log::Info("Run Upload Complete!");
  }
  uploading = false;
}

void Multiplayer::MultiplayerEnd() {
  if (gameObject().ActiveInHierarchy()) StartRoutine(MultiplayerEndRoutine());
}

// Needs the tracker, the player's runner and the road; if one is missing, nothing is shown or
// settled.
Routine Multiplayer::MultiplayerEndRoutine() {
  GameTracker* tracker = gameTracker.Get();
  const CarCode* code = mainCarCode.Get();
  const Road* road = tracker ? tracker->thisRoad.Get() : nullptr;
  if (!tracker || !code || !road) co_return;
  // 1. The result lines.
  const float total = tracker->RaceTotal();
  const float theirs = tracker->theirTime;
  const std::string name = Prefs().GetString(kUserName);
  // The lines are first written for a loss, and a win overwrites them once the race is settled.
  SetText(tracker->resultText, "You Lost");
  if (Text* line = tracker->resultText.Get()) line->color = tracker->lostColor;
  SetText(tracker->yourNameText, name);
  SetText(tracker->yourTimeText, FormatTime(total));
  SetText(tracker->theirNameText, tracker->theirName);
  SetText(tracker->theirTimeText, FormatTime(theirs));
  SetText(resultHeading, "RACE OVER");
  SetText(tracker->multiRewardText, "Win a race to earn an award");
  if (Text* caption = tracker->multiRewardText.Get()) caption->color.a = 0.4f;
  // 2-3. The best total, the award and the tally, kept as one change; a best is uploaded.
  const RaceResult result = SettleRace(Prefs(), road->name, total, theirs);
  // A failed save is only logged; the result is still shown and a best is still uploaded.
  if (!result.saveError.empty()) Log::Error("The race's result was not saved: " + result.saveError);
  personalBest = result.personalBest;
  raceEnded = true;
  if (result.personalBest) {
    const auto [playerVehicle, vehicleType] = PlayerVehicle(mainController.Get());
    // Sent by a routine of its own, so the result screen does not wait for the service. `total`
    // includes the writing time, the tracker's `timer` is passed as the run time alone.
    UploadGame(road->name, name, playerVehicle, vehicleType, total, tracker->timer, WriteProgram(code->carCode));
  }
  // Read again after settling, so this race is already counted.
  ShowTally();
  if (result.won) {
    SetText(tracker->resultText, "You Won!");
    if (Text* line = tracker->resultText.Get()) line->color = tracker->winColor;
    // The text changes at once, while the sounds, the award and the pulses follow a second later.
    co_await WaitSeconds(1.0f);
    if (AudioSource* sound = tracker->completeSound.Get()) {
      sound->SetPitch(1.0f);
      sound->Play();
    }
    SetText(tracker->multiRewardText, "+1 award for the win");
    if (Text* caption = tracker->multiRewardText.Get()) caption->color = kWhite;
    if (UiImage* award = tracker->multiAward.Get())
      if (const LevelSelect* select = tracker->levelSelect.Get()) award->color = select->awardColor;
    if (PulseUI* pulse = tracker->multiRewardPulse.Get()) pulse->PulseItems();
    if (PulseUI* pulse = tracker->winPulse.Get()) pulse->PulseItems();
    if (AudioSource* sounds = tracker->winLoseSounds.Get(); sounds && tracker->winClip)
      sounds->PlayOneShot(tracker->winClip, kHalfVolume);
  } else if (AudioSource* sounds = tracker->winLoseSounds.Get(); sounds && tracker->loseClip) {
    sounds->PlayOneShot(tracker->loseClip, kHalfVolume);
  }
  // 4.
  co_await WaitSeconds(0.5f);
  // Reached after 0.5 seconds for a loss and 1.5 for a win. The result is settled by then, so the
  // unlock check comes after a new award, and the tracker is fetched again after the waits.
  if (GameTracker* still = gameTracker.Get()) still->CheckVehicleUnlocks();
}

// Takes back what the race changed: the tracker's mode, the runner's challenge flag, the heading,
// the opponent's scene, the paths and both texts. The parts do not depend on each other, so a
// missing one does not hold up the rest.
void Multiplayer::LeaveRace() {
  if (GameTracker* tracker = gameTracker.Get()) {
    tracker->EndMultiplayerMode();
    // The award icon waits unlit for the next race.
    if (UiImage* award = tracker->multiAward.Get()) award->color = awardUnlit;
  }
  if (CarCode* code = mainCarCode.Get()) code->challengeMode = false;
  // The end of a race replaced this heading with "RACE OVER"; it is put back when the road's own
  // heading is known.
  if (!roadHeading.empty()) SetText(resultHeading, roadHeading);
  RemoveScene();
  paths.ClearPlayer();
  paths.ClearOpponent();
  gap.reset();
  if (Text* line = gapText.Get()) line->gameObject().SetActive(false);
  if (Text* tag = nameTag.Get()) tag->gameObject().SetActive(false);
}

std::string Multiplayer::GapLine(float secondsAhead, const std::string& opponent) {
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, std::fabs(secondsAhead), std::chars_format::fixed, 1);
  const std::string shown(digits, written.ec == std::errc{} ? written.ptr : digits);
  return shown + (secondsAhead >= 0.0f ? "s ahead of " : "s behind ") + opponent;
}

// Measures the gap anew each frame, so an empty `gap` means there is none to show now. It records
// where each car is at the race clock's time and lets `paths` compare the two.
void Multiplayer::TrackGap() {
  gap.reset();
  const GameTracker* tracker = gameTracker.Get();
  const CarCode* code = mainCarCode.Get();
  const MultiCarCode* replay = carCode.Get();
  Text* line = gapText.Get();
  if (!tracker || !tracker->multiplayer || tracker->levelComplete || !code || !replay) {
    if (line) line->gameObject().SetActive(false);
    return;
  }
  // The clock moves on at the end of the frame; the cars have already stepped this frame.
  const float now = tracker->challengeTimer + Time::DeltaTime();
  const VehicleController2* playerCar = code->controller.Get();
  const VehicleController2* theirCar = replay->controller.Get();
  // The player's car counts only while its program runs and it has been spawned; while the player
  // edits, no points are added and no gap is shown.
  const bool playerDrives = code->playProgram && code->spawned && playerCar && code->Enabled();
  if (playerDrives) {
    // Each run is a new path from the start.
    if (tracker->challengeStartTime != lastRunStart) {
      // Only the player's path starts over. The opponent's replay goes on through the player's new
      // attempts, so its path has to be kept.
      paths.ClearPlayer();
      lastRunStart = tracker->challengeStartTime;
    }
    paths.AddPlayer(now, playerCar->transform().Position());
  }
  const bool theyDrive = replay->spawned && replay->playProgram && theirCar;
  // Recorded even after the replay has stopped, when the car stands where it ended; the gap below
  // needs both cars to be driving.
  if (replay->spawned && theirCar) paths.AddOpponent(now, theirCar->transform().Position());
  if (playerDrives && theyDrive)
    gap = paths.SecondsAhead(now, playerCar->transform().Position(), theirCar->transform().Position());
  if (!line) return;
  // The comparison may give no value even while both drive, and the line is hidden then as well.
  line->gameObject().SetActive(gap.has_value());
  if (gap) {
    line->text = GapLine(*gap, tracker->theirName);
    line->color = *gap >= 0.0f ? kAhead : kBehind;
  }
}

// Moves the opponent's name over its car in canvas coordinates, and hides it when there is no
// race, no spawned car or no view of it.
void Multiplayer::PlaceNameTag() {
  Text* tag = nameTag.Get();
  if (!tag) return;
  const MultiCarCode* replay = carCode.Get();
  const VehicleController2* car = replay ? replay->controller.Get() : nullptr;
  const GameObject* body = replay ? replay->vehicle.Get() : nullptr;
  const Camera* camera = Camera::Main();
  const RectTransform* holder = tagCanvas.Get();
  const GameTracker* watch = gameTracker.Get();
  // The tag belongs to the race on the road, not to its result screen.
  bool shown = RaceOn() && watch && !watch->levelComplete && replay && replay->spawned && car && body && body->ActiveInHierarchy() && camera && holder;
  if (shown) {
    const glm::vec3 at = camera->WorldToViewportPoint(car->transform().Position() + glm::vec3(0.0f, kTagHeight, 0.0f));
    // Viewport coordinates run from 0 to 1 across the picture and z is positive in front of the
    // camera. The margin of 0.1 lets the tag slide past the edge before it is hidden.
    shown = std::isfinite(at.x) && std::isfinite(at.y) && at.z > 0.0f && at.x > -0.1f && at.x < 1.1f &&
            at.y > -0.1f && at.y < 1.1f;
    if (shown) {
      const glm::vec2 size = holder->sizeDelta;
      // The box is placed by its left edge, so half its width is taken off to centre it: on a
      // canvas 1280 by 720, a point at 0.5, 0.5 gives x = 640 - 110 = 530 and y = 360.
      tag->transform().SetLocalPosition({at.x * size.x - kTagSize.x / 2.0f, at.y * size.y, 0.0f});
      const GameTracker* tracker = gameTracker.Get();
      tag->text = tracker ? tracker->theirName : theirName;
    }
  }
  // Switched only on a change, so the object is not activated again in each frame.
  if (tag->gameObject().ActiveSelf() != shown) tag->gameObject().SetActive(shown);
}

// State that belongs to a race under way, such as `finding`, `paths` and `gap`, is not offered to
// the visitor.
void Multiplayer::VisitFields(FieldVisitor& v) {
  Field(v, "mainController", mainController);
  Field(v, "mainCarCode", mainCarCode);
  Field(v, "gameTracker", gameTracker);
  Field(v, "carCode", carCode);
  Field(v, "wins", wins);
  Field(v, "losses", losses);
  Field(v, "userName", userName);
  Field(v, "userNameProblem", userNameProblem);
  Field(v, "mainTrackBuilder", mainTrackBuilder);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "multiScene", multiScene);
  Field(v, "playing", playing);
  Field(v, "mainMenu", mainMenu);
  Field(v, "levelScreen", levelScreen);
  Field(v, "levelAwards", levelAwards);
  Field(v, "levelPlay", levelPlay);
  Field(v, "multiPlay", multiPlay);
  Field(v, "copsPack", copsPack);
  Field(v, "findingPlayer", findingPlayer);
  Field(v, "findingPlayerText", findingPlayerText);
  Field(v, "vsMenu", vsMenu);
  Field(v, "vsYou", vsYou);
  Field(v, "vsThem", vsThem);
  Field(v, "vsCountdown", vsCountdown);
  Field(v, "youSlide", youSlide);
  Field(v, "themSlide", themSlide);
  Field(v, "vsPulse", vsPulse);
  Field(v, "beeper", beeper);
  Field(v, "realPlayButton", realPlayButton);
  Field(v, "vehicle", vehicle);
  Field(v, "program", program);
  Field(v, "totalTime", totalTime);
  Field(v, "runTime", runTime);
  Field(v, "theirName", theirName);
  Field(v, "uploadURL", uploadURL);
  Field(v, "downloadURL", downloadURL);
  Field(v, "timeoutSeconds", timeoutSeconds);
  Field(v, "gapText", gapText);
  Field(v, "nameTag", nameTag);
  Field(v, "tagCanvas", tagCanvas);
}

}  // namespace voltrix
