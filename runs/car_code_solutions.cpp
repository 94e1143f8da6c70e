// Saved programs and solutions of CarCode: the auto-save of the last started program, the
// road's best solutions per vehicle, and the tiles of the solutions menu.
#include "levels/progress_keys.h"
#include "platform/util/log.h"
#include "platform/util/number_text.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "runs/car_code.h"
#include "programs/program_text.h"
#include "runs/solution_selection.h"
#include "programs/solution_set.h"
#include "effects/menu_slide.h"
#include "levels/track_builder.h"
#include "simulation/vehicle_controller.h"
#include "programs/program_store.h"

namespace voltrix {


std::string CarCode::CurrentVehicleName() const {
  VehicleController2* base = controllerBase.Get();
  if (!base || loadedVehicle < 0 || loadedVehicle >= static_cast<int>(base->vehicles.size()))
    return {};
  return base->vehicles[static_cast<std::size_t>(loadedVehicle)].name;
}

std::optional<std::string> CarCode::RoadName() const {
  const TrackBuilder* builder = trackBuilder.Get();
  if (!builder) return std::nullopt;
  const Road* road = builder->SelectedRoad();
  if (!road) return std::nullopt;
  return road->name;
}

void CarCode::SaveProgram() {
  const std::optional<std::string> road = RoadName();
  if (!road) return;
  StoreProgramText(RoadKeys(*road).Program(), WriteProgram(carCode));
}

bool CarCode::CompareVehicle(const std::string& solution) const {
  // A record without this field matches no vehicle, not even an empty name, because an empty
  // optional never equals a string.
  return RecordField(solution, 1) == CurrentVehicleName();
}

int CarCode::GetCommands(const std::string& solution) const {
  const std::optional<std::string_view> field = RecordField(solution, 2);
  // A missing or unreadable count reads as 0, so CompareCommands never finds a program shorter
  // than such a record.
  return field ? ParseInt(*field).value_or(0) : 0;
}

float CarCode::GetTime(const std::string& solution) const {
  const std::optional<std::string_view> field = RecordField(solution, 3);
  return field ? ParseFloat(*field).value_or(0.0f) : 0.0f;
}

bool CarCode::CompareCommands(const std::string& solution, int commands) const {
  return commands < GetCommands(solution);
}

bool CarCode::CompareTimes(const std::string& solution, float time) const {
  // The new time goes through its text form and back before the comparison, and a tie is no
  // improvement: if 12.344 is written as 12.34, it does not beat a stored 12.34.
  return GetTime(solution) > ParseFloat(FormatFixed2(time)).value_or(time);
}

void CarCode::SaveSolution(float time) {
  const std::optional<std::string> road = RoadName();
  if (!road) return;
  const std::string vehicleName = CurrentVehicleName();
  const int n = static_cast<int>(carCode.size());
  const std::string program = WriteProgram(carCode);
  const std::string record = WriteSolutionRecord(vehicleName, n, time, program);
  // Weighed against the lists as they stand, so this must come before ApplySolution works on them.
  const SolutionDecision decision = WeighSolution(solutions, vehicleName, n, time);
  const int added = ApplySolution(decision, solutions, programs, record, program);
  // A negative result means there is no new entry to select, and loadedProgram stays as it was.
  if (added >= 0) loadedProgram = added;
  StoreProgramText(RoadKeys(*road).Solutions(), StoredSolutionsText(solutions, programs));
}

GameObject* CarCode::MakeTile() {
  GameObject* tileTemplate = solutionTile.Get();
  if (!tileTemplate) return nullptr;
  return Instantiate(*tileTemplate, tileTemplate->transform().Position(), glm::quat(1, 0, 0, 0),
                     tileTemplate->transform().Parent());
}

void CarCode::DeleteSolutions() {
  // The handles themselves stay in the list; LoadSolutions replaces it right afterwards.
  for (const Handle<GameObject>& tile : solutionButtons)
    if (GameObject* o = tile.Get()) Destroy(o);
}

int CarCode::LoadAutoSave() {
  const std::optional<std::string> road = RoadName();
  const std::string text = road ? ReadProgramText(RoadKeys(*road).Program()) : std::string();
  if (text.empty()) return 0;
  GameObject* tile = MakeTile();
  if (SolutionSelection* selection = tile ? tile->GetComponent<SolutionSelection>() : nullptr) {
    SetText(selection->vehicle, "Last Session");
    SetText(selection->commands, "Auto Save");
    SetText(selection->time, "");
    // Index 0 is right only because LoadSolutions empties both lists before calling this method.
    selection->index = 0;
  }
  // Both lists get their entry even when no tile could be made, since one index addresses programs
  // and solutions alike.
  programs.push_back(text);
  solutions.push_back(AutoSaveRecord(CurrentVehicleName(), text));
  if (!tile) return 0;
  tile->SetActive(true);
  solutionButtons.push_back(tile);
  return tile->transform().GetSiblingIndex();
}

void CarCode::LoadSolutions() {
  DeleteSolutions();
  const std::optional<std::string> road = RoadName();
  const std::string stored = road ? ReadProgramText(RoadKeys(*road).Solutions()) : std::string();
  const std::vector<std::string> pieces = SplitSolutions(stored);
  solutions = {};
  programs = {};
  solutionButtons = {};
  const int autoPos = LoadAutoSave();
  // This is 1 with an auto-save entry and 0 without, so piece i is found at base + i: after an
  // auto-save, piece 0 is entry 1.
  const std::size_t base = solutions.size();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    solutions.push_back(piece);
    GameObject* tile = MakeTile();
    SolutionSelection* selection = tile ? tile->GetComponent<SolutionSelection>() : nullptr;
    // A damaged record shows what it has; missing fields read as empty.
    const std::string vehicleName(RecordField(piece, 1).value_or(""));
    if (selection) {
      SetText(selection->vehicle, vehicleName);
      SetText(selection->commands, std::string(RecordField(piece, 2).value_or("")) + " Commands");
      SetText(selection->time, std::string(RecordField(piece, 3).value_or("")) + "s");
      // Taken before the program is appended, so the size is the position that program is about to
      // get.
      selection->index = static_cast<int>(programs.size());
    }
    programs.emplace_back(RecordField(piece, 4).value_or(""));
    if (!tile) continue;
    tile->SetActive(true);
    solutionButtons.push_back(tile);
    const bool same = CompareVehicle(solutions[base + i]);
    if (selection) selection->SetColor(same);
    // Each match goes directly after the auto-save tile and pushes earlier matches down. With the
    // auto-save at 2, matches A and then B both go to 3, leaving B at 3 and A at 4.
    if (same) tile->transform().SetSiblingIndex(autoPos + 1);
  }
  if (!solutions.empty())
    if (MenuSlide* menu = solutionsMenu.Get()) menu->SlideMenu(true);
}

void CarCode::LoadProgram(SolutionSelection* sol) {
  if (!sol) return;
  // Remembered before the vehicle check, so that SolutionWarningLoad can repeat the choice after
  // the warning.
  lastSelectedSolution = sol;
  loadedProgram = sol->index;
  if (loadedProgram < 0 || loadedProgram >= static_cast<int>(programs.size())) return;
  const std::size_t entry = static_cast<std::size_t>(loadedProgram);
  // A solution for another vehicle raises the warning and leaves the program being edited
  // untouched.
  if (entry < solutions.size() && !CompareVehicle(solutions[entry]) && !skipCheck) {
    if (GameObject* warning = solutionWarning.Get()) warning->SetActive(true);
    return;
  }
  ClearProgram();
  // The commands the read did deliver are loaded even when it reports an error.
  const ProgramRead read = ReadProgram(programs[entry]);
  if (read.error) Log::Warning("Solution " + std::to_string(entry) + " read in part: " + read.error->Describe());
  for (const CarProgram& command : read.commands) {
    // AddProgram takes no argument; newProgram is how the command reaches it.
    newProgram = command;
    AddProgram();
  }
  if (MenuSlide* menu = solutionsMenu.Get()) menu->SlideMenu(false);
  // The loop leaves the last loaded command in newProgram, so starting values are put back here.
  newProgram = CarProgram{0, 1.0f, 3.0f, 0};
  if (Slider* slider = newTimeSlider.Get()) slider->SetValue(3.0f * maxTime);
  newestEdit = -1;
}

void CarCode::SolutionWarningLoad() {
  // Raised for this one call, so the next choice of a solution for another vehicle warns again.
  skipCheck = true;
  LoadProgram(lastSelectedSolution.Get());
  skipCheck = false;
}

}  // namespace voltrix
