#pragma once
// CarCode: the level screen's program runner. It is the run core's runner (runs/program_runner.h),
// which has the road built and the car spawned in a fresh simulation scene and then once per
// fixed step makes the next command current, writes it into the car's controls and steps that
// scene's physics by hand; and on top of it what the player sees and keeps of a run: the
// current-command display, the lamps, the panels and cameras, the editor and the road's saved
// solutions.
//
// The three concerns live in three files: car_code_runner.cpp (the views of a run),
// car_code_solutions.cpp (saved programs and solutions), car_code_editor.cpp (the editor).
//
// Composition: make the component on an inactive object (or disabled), set its references and
// content, then activate it; its first enabling runs the set-up, which needs them.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/render/material.h"
#include "programs/car_program.h"
#include "runs/program_runner.h"

namespace voltrix {

class Camera;
class CamFollow;
class UiImage;
class MenuSlide;
class RectTransform;
class ScrollRect;
class SelectVehicle;
class Slider;
class SolutionSelection;
class Text;
class VerticalLayoutGroup;

/// The program runner, editor and solution keeper of the level screen. Its object carries the
/// tag "CarCode". The runner's fields (`sceneCreator`, `gameTracker`, `vehicle`,
/// `controllerBase`, `trackBuilder`, `currentVehicle`, `controller`, `carCode`, `playProgram`,
/// `spawned`, the schedule's counters, `fixedTimestep`, `timer`, the script lists, `disabled`,
/// `challengeMode`, `simScene`, `physicsScene`, `startingGame`) are its own.
class CarCode final : public ProgramRunner {
 public:
  VOLTRIX_COMPONENT(CarCode)
  CarCode();
  CarCode(const CarCode&) = default;

  // --- Fields, in declaration order. ---------------------------------------------------------
  /// The run camera.
  Handle<CamFollow> camFollow;
  /// Marker shown above the level's target while editing.
  Handle<GameObject> targetArrow;
  /// Camera pose the run camera returns to when a run stops.
  Handle<Camera> levelCam;
  /// The command-type table; at least one entry.
  std::vector<ProgramTypes> programTypes;
  /// Current-command display colour and symbol when no command is current.
  glm::vec4 noCommandColor{1.0f};
  std::string noCommandIcon;
  /// One editor button per command type, in table order.
  std::vector<Handle<GameObject>> commandButtons;
  /// Highlight placed on the chosen type's button.
  Handle<GameObject> commandHighlight;
  /// Longest command time and step of the time buttons, seconds (both positive).
  float maxTime = 0.0f;
  float timeIncrement = 0.0f;
  /// Index of the type chosen in the editor.
  int currentType = 0;
  /// The command being composed or edited.
  CarProgram newProgram;
  /// One command line per command, same order as `carCode`.
  std::vector<Handle<GameObject>> programList;
  /// An existing command is being edited.
  bool editExisting = false;
  /// Index of the command being edited, -1 for none.
  int editIndex = -1;
  /// Lowest index of a command added or edited since the last stop, -1 for none.
  int newestEdit = -1;
  /// Template of a command line, and the scroll view of the program list.
  Handle<GameObject> listTemplate;
  Handle<ScrollRect> listRect;
  /// The panels' type display.
  Handle<UiImage> typeButton;
  Handle<UiImage> typeSymbol;
  Handle<Text> typeText;
  /// Shown when an empty program is started outside challenge mode.
  Handle<GameObject> warningMessage;
  /// Strength bars: 1 to 3 in one panel, 4 to 6 mirror them in the other.
  Handle<GameObject> strength1, strength2, strength3, strength4, strength5, strength6;
  /// Time of the composed command in the two panels.
  Handle<Text> timeText, timeText2;
  /// Time sliders of the two panels; they carry time × maxTime.
  Handle<Slider> editTimeSlider, newTimeSlider;
  /// The editing panel and the goals panel; both slide away during a run.
  Handle<MenuSlide> menuSlide;
  Handle<MenuSlide> goalSlide;
  /// Buttons shown only during a run.
  Handle<GameObject> runningButtons;
  /// The current-command display.
  Handle<Slider> currentCommandSlider;
  Handle<Text> currentCommandTitle;
  Handle<UiImage> currentCommandColor;
  Handle<UiImage> currentCommandSymbol;
  Handle<Text> currentCommandNumber;
  /// Rectangle and layout of the program list.
  Handle<RectTransform> programListRect;
  Handle<VerticalLayoutGroup> programListGroup;
  /// Duration of the reorder animation, seconds of game time.
  float swapSpeed = 0.0f;
  /// A reorder animation is running.
  bool cantSwap = false;
  /// Solution tiles shown.
  std::vector<Handle<GameObject>> solutionButtons;
  /// Shown when a solution of another vehicle is chosen.
  Handle<GameObject> solutionWarning;
  /// Vehicle selection; owns the display model shown while editing.
  Handle<SelectVehicle> vehicleSelector;
  /// Editing and adding panels; hidden when a run starts.
  Handle<GameObject> editProgram, addProgram;
  /// Lamp materials shared by all of the player's cars.
  MaterialPtr brakeLights, rTurnSignal, lTurnSignal;
  /// Half period of the turn-signal blinking, seconds of game time.
  float turnFlashSpeed = 0.0f;
  /// Solution (or auto-save) records and their program texts, same order.
  std::vector<std::string> solutions;
  std::vector<std::string> programs;
  /// Index of the solution last loaded or added, -1 for none.
  int loadedProgram = -1;
  /// Index of the chosen vehicle in the catalogue.
  int loadedVehicle = 0;
  /// Template of a solution tile, and the saved-solutions menu.
  Handle<GameObject> solutionTile;
  Handle<MenuSlide> solutionsMenu;
  /// Tile last chosen.
  Handle<SolutionSelection> lastSelectedSolution;
  /// Load a solution without the vehicle check.
  bool skipCheck = false;

  // --- Runner. -------------------------------------------------------------------------------
  /// Places and shows the target marker above the level's target.
  void SetArrow();
  /// Lets the player drag the camera again if no run is executing.
  void CanScroll();

  // --- Saved programs and solutions. ---------------------------------------------------------
  /// Stores the program text of `carCode` under the road's "Program" key.
  void SaveProgram();
  /// Weighs a finished run of `time` seconds against the stored solutions and stores the set.
  void SaveSolution(float time);
  /// Rebuilds the lists and tiles from storage.
  void LoadSolutions();
  /// Adds the auto-save entry and tile if there is one; the tile's child position, or 0.
  int LoadAutoSave();
  /// Destroys every solution tile.
  void DeleteSolutions();
  /// Loads a tile's program into the editor.
  void LoadProgram(SolutionSelection* sol);
  /// Loads the last chosen tile despite its other vehicle.
  void SolutionWarningLoad();
  bool CompareVehicle(const std::string& solution) const;
  int GetCommands(const std::string& solution) const;
  float GetTime(const std::string& solution) const;
  bool CompareCommands(const std::string& solution, int commands) const;
  bool CompareTimes(const std::string& solution, float time) const;
  /// Name of the chosen vehicle (`loadedVehicle` in the template's catalogue), or empty.
  std::string CurrentVehicleName() const;
  /// `name` of the selected road, which begins its preference keys; none when the selection
  /// names no road of the catalogue.
  std::optional<std::string> RoadName() const;

  // --- Editor. -------------------------------------------------------------------------------
  void ResetNewMenu();
  /// Selects a type by index, or the next one for -1.
  void ChangeType(int setType);
  void SetType();
  void ChangeStrength();
  /// Steps the time by `timeIncrement` × `dir` (+1 or -1), wrapping within the ring.
  void ChangeTime(int dir);
  /// A time slider moved: the time becomes its value ÷ `maxTime`.
  void SetTime(Slider& slider);
  void AddProgram();
  void EditCode(int index);
  void DeleteCode();
  void CloseEdit();
  void ClearProgram();
  /// Moves command `index` one place (-1 earlier, +1 later) with a swap animation.
  void SetOrder(int index, int direction);
  void ListToEnd();
  void ResetOrder();
  void UpdateListGraphics();
  void RevertListGraphics();

  void VisitFields(FieldVisitor& v) override;

 protected:
  void OnSetUp() override;
  void OnEmptyProgram() override;
  void OnRunStarting() override;
  void OnVehicleSpawned(GameObject& car) override;
  void OnCommandStarted(int index) override;
  void OnNoCommand() override;
  void OnRunStopping() override;
  void OnRunStopped() override;

 private:
  // Runner helpers.
  void LampsOff();
  void ShowNoCommand();
  Routine SignalBlink(MaterialPtr lamp, float length);
  Routine CommandDisplay(int index);
  /// Table entry `index`; an index outside the table (an old or foreign program) gets a neutral
  /// entry that drives nothing, so unchecked program texts never index past the table.
  ProgramTypes TypeEntry(int index) const;
  // Editor helpers.
  void ShowPanelType(const ProgramTypes& entry);
  void ShowPanelTime();
  void ShowPanelStrength(float amount, const ProgramTypes& entry);
  void MirrorStrengthBars();
  void MoveHighlight();
  void ShowLine(GameObject& line, const CarProgram& command, int programType);
  Routine SwapAnimation(Handle<GameObject> swap1, Handle<GameObject> swap2, glm::vec2 size);
  // Solutions helper.
  GameObject* MakeTile();
  void StoreSolutions();

  RoutineHandle swapRoutine;
  /// A stop found the reorder animation running.
  bool stoppedSwap = false;
};

}  // namespace voltrix
