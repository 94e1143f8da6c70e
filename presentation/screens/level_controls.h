#pragma once
// The level screen's own controls beside the runner's and the tracker's: keeping the editing
// panels consistent with the runner, fitting the program list to its lines, the menus between
// roads (pack choice and level selection), and the composition of the run and result
// screens' controls (speed, fast-forward, pause and single steps, retry, next, share).
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace voltrix {

class AudioSource;
class Camera;
class CamFollow;
class CarCode;
class GameTracker;
class LevelPack;
class LevelPackLock;
class LevelSelect;
class MenuSlide;
class SelectVehicle;
class Text;
class TrackBuilder;
class Transform;
class VehicleController2;

namespace screens {

class WidgetStyle;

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
  /// The way to the level selection, offered while editing.
  Handle<GameObject> roadsButton;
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

/// The menus between roads and the way into and out of the level screen: the pack choice (its
/// buttons behind their award locks), the level selection (the pack's roads in a ring, each
/// built and framed as it is shown) and the award total over both. Every change of road goes
/// through the level selection, after the level screen has let go of the old one: a finished
/// run's result screen closes, a run stops, the program is cleared and the new road's saved
/// solutions replace the old road's; the run camera then glides to the new framing.
class LevelMenu final : public Component {
 public:
  VOLTRIX_COMPONENT(LevelMenu)
  Handle<LevelSelect> select;
  Handle<TrackBuilder> trackBuilder;
  Handle<CarCode> runner;
  Handle<GameTracker> tracker;
  Handle<CamFollow> runCamera;
  /// The framing camera's camera, whose pose the run camera glides to.
  Handle<Camera> levelCam;
  /// The vehicle selection; the level screen shows no display model of its own.
  Handle<SelectVehicle> selectVehicle;
  /// Shown while the player is in the menus: the award total, the pack choice and the level
  /// selection hang under it.
  Handle<GameObject> menus;
  /// The pack choice panel.
  Handle<GameObject> packChoice;
  /// The level selection panel (the object carrying `select`).
  Handle<GameObject> roadChoice;
  /// The level screen's editing controls, hidden while the menus show.
  Handle<GameObject> levelScreen;
  /// The selected pack's name and the shown road's place in it ("Canyon   road 4 / 10").
  Handle<Text> packLabel;
  /// The car the road is played with, and whether the road imposes it.
  Handle<Text> vehicleLabel;
  Handle<VehicleController2> catalogue;
  /// The pack cards of the pack choice, in pack order; the selected pack's is outlined.
  std::vector<Handle<WidgetStyle>> packCards;
  glm::vec4 selectedOutline{0.35f, 0.85f, 1.0f, 1.0f};

  /// Opens the level selection on the selected road.
  void OpenRoads();
  /// Opens the pack choice.
  void OpenPacks();
  /// Enters a pack at its first road and shows its level selection; a locked pack is not
  /// entered.
  void ChoosePack(int pack);
  /// Next (+1) or previous (-1) road of the pack, round the ring.
  void StepRoad(int direction);
  /// The result screen's Next: the pack's next road, or after the pack's last road the pack
  /// selection (never round to the pack's first road).
  void NextRoadOrPacks();
  /// On from a finished road: to the pack selection, or else to the pack's next road.
  void GoOn(bool packSelection);
  /// The next (+1) or previous (-1) pack the player may enter, round the ring, at its first
  /// road.
  void StepPack(int direction);
  /// Leaves the menus for the level screen on the shown road (a forced vehicle stays).
  void PlayRoad();
  /// Leaves the road and the menus for the main menu: a run stops (its car goes), a result
  /// screen closes, the vehicle selection's display model goes.
  void LeaveForMainMenu();
  /// The menus are shown.
  bool InMenus() const;
  /// The player holds the awards the pack asks for.
  static bool PackUnlocked(const LevelPack& pack);
  /// The level selection swaps in the display model of a forced vehicle; this screen shows a
  /// vehicle only as the run's car, so the model goes again.
  void HideDisplayModel();

  /// Once the road stands and is framed, glides the run camera to the framing.
  Routine GlideWhenFramed();
  /// At start: once the first road is framed, puts the run camera at the framing at once.
  Routine SnapWhenFramed();
  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  // The level screen lets go of the road shown: result screen, run, program.
  void LeaveRoad();
  // The new road's solutions and framing, after the level selection changed the road.
  void ArriveAtRoad();
  // Which of the menus shows: none leaves both the menus and the level screen (for the main
  // menu).
  enum class Panel { None, Roads, Packs };
  void ShowMenus(Panel panel);
  void ShowMenusNow(Panel panel);
  Routine ShowMenusAfterSlides(Panel panel);
  // The road's saved solutions menu matches its solutions once the level screen shows again.
  void SyncSolutionsMenu();
};

struct MainSceneBuild;

/// Composes the run's controls on the run overlay `running`: the speed slider in tenths with
/// its caption and steps of a whole speed, automatic fast-forward, pause and single steps. The
/// component (`voltrix::RunControls`) sits on the canvas, which stays when the overlay goes at
/// the end of a run.
void ComposeRunControls(MainSceneBuild& build, Transform& running);
/// Wires the run controls to what is composed after them: the result screen's retry, roads,
/// next and share, the menus that take the player on, the adverts and sharing.
void ConnectRunControls(MainSceneBuild& build);

}  // namespace screens
}  // namespace voltrix
