#pragma once
// The level screen's own controls beside the runner's and the tracker's: keeping the editing
// panels consistent with the runner, fitting the program list to its lines, stepping through
// roads and packs until the level-selection menus exist, and the run and result screens'
// speed, retry and next controls.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace voltrix {

class Camera;
class CamFollow;
class CarCode;
class GameTracker;
class MenuSlide;
class SelectVehicle;
class Text;
class TrackBuilder;
class UiImage;
class VehicleController2;

namespace app {

/// Keeps the editing controls consistent with the runner: while the player edits, exactly one
/// of the adding and editing panels is shown (the run hides both and nothing else brings the
/// adding panel back after a failed run); the play control and the saved solutions show only
/// while editing; the empty-program warning goes away by itself.
class EditorPanels final : public Component {
 public:
  VOLTRIX_COMPONENT(EditorPanels)
  Handle<CarCode> runner;
  /// Shown with either panel: the type buttons, the highlight and the type display.
  Handle<GameObject> composer;
  Handle<GameObject> playButton;
  /// Holds the saved-solutions menu, which is hidden while a run plays.
  Handle<GameObject> solutionsHolder;
  /// Seconds of real time the empty-program warning stays.
  float warningTime = 2.5f;

  /// The editing panel replaces the adding panel (a command line was tapped).
  void ShowEdit();
  /// The adding panel replaces the editing panel (an edit was confirmed, deleted or closed).
  void ShowAdd();
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  float warningShown = 0.0f;
};

/// Grows the program list's content with its lines, so the scroll view scrolls exactly over
/// them, and springs an overscroll back to the end.
class ListHeightFit final : public Component {
 public:
  VOLTRIX_COMPONENT(ListHeightFit)
  Handle<CarCode> runner;
  void LateUpdate() override;
  void VisitFields(FieldVisitor& v) override { Field(v, "runner", runner); }
};

/// Stepping through roads and packs from the level screen, until the level-selection menus
/// exist: the selection changes as the level selection changes it (the runner's scripts
/// cleared, the road built as a newly chosen road and framed, the selection stored), the
/// program is cleared, the new road's solutions are loaded, a road's forced vehicle is used,
/// and the run camera glides to the new framing.
class RoadStepper final : public Component {
 public:
  VOLTRIX_COMPONENT(RoadStepper)
  Handle<TrackBuilder> trackBuilder;
  Handle<CarCode> runner;
  Handle<GameTracker> tracker;
  Handle<SelectVehicle> selector;
  Handle<VehicleController2> catalogue;
  Handle<CamFollow> runCamera;
  /// The framing camera's camera, whose pose the run camera glides to.
  Handle<Camera> levelCam;
  /// The result screen, closed when the player steps away from it.
  Handle<MenuSlide> resultSlide;
  /// Shows "Pack name · road n of N".
  Handle<Text> label;
  /// The player's own vehicle, used on roads that force none.
  int playerVehicle = 0;

  /// Next (+1) or previous (-1) road of the pack, wrapping at both ends.
  void StepRoad(int direction);
  /// First road of the next (+1) or previous (-1) pack, wrapping at both ends.
  void StepPack(int direction);
  /// Uses the selected road's forced vehicle, or the player's own.
  void ApplyVehicle();
  /// Shows the current selection in `label`.
  void ShowSelection();
  /// Once the road stands and is framed, glides the run camera to the framing.
  Routine GlideWhenFramed();
  /// At start: once the first road is framed, puts the run camera at the framing at once.
  Routine SnapWhenFramed();
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void Select(int pack, int road);
};

/// The run and result screen's controls: the speed control, retrying the road, and going on
/// to the next road.
class RunControls final : public Component {
 public:
  VOLTRIX_COMPONENT(RunControls)
  Handle<CarCode> runner;
  Handle<GameTracker> tracker;
  Handle<RoadStepper> stepper;
  Handle<Text> speedLabel;
  /// Stars of the result screen, lit for the road's stored awards: completed, time goal,
  /// command goal.
  Handle<UiImage> award1, award2, award3;
  glm::vec4 awardColor{1.0f, 0.82f, 0.22f, 1.0f};
  glm::vec4 noAwardColor{0.3f, 0.32f, 0.38f, 1.0f};

  /// Cycles the time scale through 1, 2 and 4 (taking effect now and for the next runs).
  void ChangeSpeed();
  /// Back to editing the same road with the same program.
  void Retry();
  /// On to the next road of the pack with an empty program.
  void Next();
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void LeaveResult();
};

}  // namespace app
}  // namespace voltrix
