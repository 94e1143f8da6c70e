#pragma once
// The level selection screen: the selected pack's roads in a ring, each shown built in the world
// with its name, the player's best time and least command count on it, and its three goals with
// their award icons coloured earned or not yet earned. A road that imposes a vehicle puts that
// vehicle in place of the player's choice while such roads are shown, and gives it back after.
// The result screens of runs read this screen's goal lines, icons and `awardColor`.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/camera.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"

namespace voltrix {

class CamFollow;
class CamMoveToFit;
class CarCode;
class Road;
class SelectVehicle;
class TrackBuilder;

/// The level selection screen.
class LevelSelect final : public Component {
 public:
  VOLTRIX_COMPONENT(LevelSelect)
  LevelSelect();
  LevelSelect(const LevelSelect&) = default;

  /// Seconds after SetInfo at which the main camera starts its glide to `targetCam`.
  static constexpr float kMoveCamDelay = 0.1f;
  /// Seconds after OffsetCam at which the framed road is moved beside the side menu.
  static constexpr float kOffsetDelay = 0.5f;
  /// Text of the records of a road never completed.
  static constexpr const char* kNoRecord = "-";

  /// Holds the packs and the selection; builds roads.
  Handle<TrackBuilder> trackBuilder;
  /// Index of the shown road within the selected pack.
  int currentTrack = 0;
  /// The road's name.
  Handle<Text> levelTitle;
  /// Best time ("12.50s") and least command count, or "-" for a road never completed.
  Handle<Text> bestTime;
  Handle<Text> leastCommands;
  /// The goal line of completing the road (its text is the scene's; only its colour changes),
  /// the time goal line and the command goal line.
  Handle<Text> completeGoal;
  Handle<Text> timeGoal;
  Handle<Text> commandGoal;
  /// Award icons: complete, time goal, command goal.
  Handle<UiImage> award1;
  Handle<UiImage> award2;
  Handle<UiImage> award3;
  /// Goal-line text colour while its award is not earned (an earned line is opaque white).
  glm::vec4 noAwardTextColor{0.0f};
  /// Award icon colour, not earned and earned; other screens colour earned icons `awardColor`.
  glm::vec4 noAwardColor{0.0f};
  glm::vec4 awardColor{0.0f};
  /// The main camera's controller, and the camera whose pose it glides to on this screen.
  Handle<CamFollow> selectCam;
  Handle<Camera> targetCam;
  /// The framing camera that frames each built road.
  Handle<CamMoveToFit> levelViewCam;
  /// The program runner; its per-step scripts go before a road is rebuilt.
  Handle<CarCode> carCode;
  /// The vehicle selection, through which a forced vehicle is swapped in and back out.
  Handle<SelectVehicle> selectVehicle;
  /// A road's forced vehicle has replaced the player's chosen one.
  bool hasSetVehicle = false;

  /// Shows the stored selection once.
  void Start() override;
  /// Each opening glides the main camera to `targetCam`.
  void OnEnable() override;
  /// Leaving the screen: the camera glides back to following and the player's vehicle returns.
  void Disable();
  /// Steps the shown road round the pack (+1 next, -1 previous), builds it, stores the
  /// selection and fills the screen.
  void ChangeTrack(int direction);
  /// Fills the screen for the track builder's selected road.
  void SetInfo();
  /// Starts the main camera's glide to `targetCam`.
  void MoveCam();
  /// Moves the framed road beside the side menu half a second from now.
  void OffsetCam();
  /// Re-centres the framed road beside the side menu, then glides the camera there.
  void MoveOffset();

  /// The road shown: `levelPacks[selectedPack].levels[currentTrack]`, or null if none.
  const Road* ShownRoad() const;

  void VisitFields(FieldVisitor& v) override;

 private:
  void ShowGoals(const Road& road);
  void ApplyForcedVehicle(const Road& road);
  // The vehicle screen's refresh of the shown vehicle, storing nothing: the vehicle that runs
  // spawn, the one saved solutions record, and a new display model.
  void ShowVehicle(int vehicle);
  // The player's own choice back: the stored "SelectedVehicle", or the vehicle shown before the
  // first forced one when the player has never chosen.
  void RestorePlayerVehicle();
  int vehicleBeforeForce = -1;
};

}  // namespace voltrix
