#pragma once
// Multiplayer races, the game's side: the player's race name and tally, the level screen's race
// mode, finding an opponent for the road and vehicle class, the versus screen with its count-down,
// the opponent's scene with its replay beside the player's run, the race's end (the winner by
// total time, the best total kept and uploaded, the award and the tally) and the live gap to the
// opponent while both cars drive.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "online/race_gap.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/net/http_client.h"
#include "platform/physics/physics_world.h"

namespace voltrix {

class AudioSource;
class Button;
class CarCode;
class GameTracker;
class MenuSlide;
class MultiCarCode;
class PulseUI;
class RectTransform;
class Text;
class TextInput;
class TrackBuilder;
class VehicleController2;

/// Matchmaking, the opponent's scene and the race's end.
class Multiplayer final : public Component {
 public:
  VOLTRIX_COMPONENT(Multiplayer)
  Multiplayer();
  Multiplayer(const Multiplayer&) = default;

  static constexpr const char* kFinding = "Finding Player";
  static constexpr const char* kNoConnection =
      "Error Finding Player:\nPlease check your internet connection\nor try again later";
  static constexpr const char* kCorrupted = "Error Finding Player: Download corrupted\nPlease try again later";
  /// Seconds an error stays in the "Finding Player" panel (game time).
  static constexpr float kErrorTime = 3.0f;

  /// The player's vehicle catalogue and selection: the race's vehicle and vehicle class.
  Handle<VehicleController2> mainController;
  Handle<CarCode> mainCarCode;
  Handle<GameTracker> gameTracker;
  /// The opponent scene's physics world, and its runner (found by its tag once loaded).
  PhysicsWorldRef physicsScene;
  Handle<MultiCarCode> carCode;
  /// The tally.
  Handle<Text> wins;
  Handle<Text> losses;
  /// The race name's field, and the line under it that says why a name is refused.
  Handle<TextInput> userName;
  Handle<Text> userNameProblem;
  /// The main scene's track builder (its selected road is the race's), and the opponent scene's.
  Handle<TrackBuilder> mainTrackBuilder;
  Handle<TrackBuilder> trackBuilder;
  /// The loaded opponent scene.
  Handle<Scene> multiScene;
  /// The level screen is in race mode.
  bool playing = false;
  /// The main menu: its coming back ends race mode.
  Handle<GameObject> mainMenu;
  /// The level screen's controls: a race the player leaves them for is over.
  Handle<GameObject> levelScreen;
  /// The level selection's awards and play button, hidden in race mode; the race button,
  /// shown instead; pack buttons hidden in race mode.
  Handle<GameObject> levelAwards;
  Handle<GameObject> levelPlay;
  Handle<GameObject> multiPlay;
  std::vector<Handle<GameObject>> copsPack;
  /// The "Finding Player" panel and its status line.
  Handle<GameObject> findingPlayer;
  Handle<Text> findingPlayerText;
  /// The versus screen: both names, the count-down, the sliding name plates and the pulse.
  Handle<GameObject> vsMenu;
  Handle<Text> vsYou;
  Handle<Text> vsThem;
  Handle<Text> vsCountdown;
  Handle<MenuSlide> youSlide;
  Handle<MenuSlide> themSlide;
  Handle<PulseUI> vsPulse;
  Handle<AudioSource> beeper;
  AudioClipPtr vsClip;
  /// Pressed by the count-down: opens the level screen for the race.
  Handle<Button> realPlayButton;
  /// The opponent: vehicle, program text, total and run time (seconds), name.
  int vehicle = 0;
  std::string program;
  float totalTime = 0.0f;
  float runTime = 0.0f;
  std::string theirName;
  /// The services' addresses; empty for those of the game's online services as they stand
  /// when a race is asked for (the game's own server may become ready after the scene is built).
  std::string uploadURL;
  std::string downloadURL;
  /// Seconds to wait for a service.
  float timeoutSeconds = 10.0f;
  /// The live gap line under the race clock, and the name tag over the opponent's car (on a
  /// full-canvas holder whose size is the canvas's).
  Handle<Text> gapText;
  Handle<Text> nameTag;
  Handle<RectTransform> tagCanvas;
  /// The result screen's heading, which names a race's end, and what it says otherwise.
  Handle<Text> resultHeading;
  std::string roadHeading;
  /// The race award icon's colour until a race is won.
  glm::vec4 awardUnlit{0.24f, 0.26f, 0.32f, 0.9f};

  /// Matchmaking is under way (request, versus screen, count-down).
  bool finding = false;
  /// The latest race's end is settled: its result, whether it was a best and uploaded.
  bool raceEnded = false;
  bool personalBest = false;
  /// The latest upload: under way, and how it ended ("", "ok" or the reason it failed).
  bool uploading = false;
  std::string uploadResult;

  /// The tally and the name field.
  void Start() override;
  /// Stores the field's name under "UserName", unless the services would refuse it (the
  /// player is told why). True when stored.
  bool SaveUserName();
  /// Race mode for the level screen (the race name is kept first).
  void Play();
  /// Leaves race mode when the main menu comes back; leaves a race the player walked out of;
  /// keeps the saved solutions away during a race.
  void Update() override;
  /// The gap and the name tag, after the frame's steps.
  void LateUpdate() override;
  /// The race button: finds an opponent and starts the race.
  void GetOpponent();
  Routine FindOpponent();
  /// Whether the player is still where the race was asked for; if not, the count-down is called
  /// off: the versus screen goes, the opponent's scene with it.
  bool RaceStillAsked() const;
  void CallOffRace();
  /// Loads the opponent scene and starts looking for its runner.
  void StartMultiplayer();
  Routine FindCarCode();
  /// Unloads the opponent scene.
  void RemoveScene();
  /// Uploads a finished race's run (not waited for; the outcome goes to the log).
  void UploadGame(const std::string& road, const std::string& name, int selectedVehicle, int selectedType,
                  float total, float run, const std::string& programText);
  Routine UploadGameInfo(std::vector<FormField> form);
  /// The race's end, when the player's run succeeds (the tracker's message).
  void MultiplayerEnd();
  Routine MultiplayerEndRoutine();
  /// The race is over or abandoned: the opponent scene goes, runs are ordinary again.
  void LeaveRace();

  /// Seconds the player is ahead (> 0) or behind, while both cars drive; none otherwise.
  std::optional<float> Gap() const { return gap; }
  /// The live gap's line: "1.2s ahead of Alice", "0.4s behind Alice".
  static std::string GapLine(float secondsAhead, const std::string& opponent);

  void VisitFields(FieldVisitor& v) override;

 private:
  void ShowTally();
  Routine ShowError(std::string message);
  void SetRaceButtons(bool racing);
  bool RaceOn() const;
  void TrackGap();
  void PlaceNameTag();
  std::shared_ptr<HttpRequest> request;
  RaceGap paths;
  std::optional<float> gap;
  float lastRunStart = -1.0f;
  bool sawSpawn = false;
};

}  // namespace voltrix
