// The program editor of CarCode: composing a command (type, strength, time), appending it,
// editing, deleting and reordering commands, and clearing the program.
#include <algorithm>

#include "platform/core/time.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/vertical_layout.h"
#include "runs/car_code.h"
#include "runs/program_line.h"
#include "programs/program_text.h"

namespace voltrix {

namespace {


// A handle without an object counts as not shown, so a missing bar is mirrored as a hidden one.
bool Shown(const Handle<GameObject>& object) {
  GameObject* o = object.Get();
  return o && o->ActiveSelf();
}

/// Strength bars for amount a of full strength m: all three, two at m × 0.33, one at m × 0.66.
void ShowBars(const Handle<GameObject>& bar1, const Handle<GameObject>& bar2,
              const Handle<GameObject>& bar3, float amount, float maxStrength) {
  // All bars go on first because the line may still show an earlier, lower strength. The low step
  // then leaves one bar and the middle step two; any other amount shows three. The comparison is
  // exact, so an amount must come from StrengthLow or StrengthMid of this same maximum to be
  // recognised.
  SetShown(bar1, true);
  SetShown(bar2, true);
  SetShown(bar3, true);
  if (amount == StrengthLow(maxStrength)) {
    SetShown(bar2, false);
    SetShown(bar3, false);
  } else if (amount == StrengthMid(maxStrength)) {
    SetShown(bar3, false);
  }
}

std::string TimeText(float time) { return FormatProgramNumber(time) + "s"; }

// Indices count from 0 and the shown numbers from 1: index 0 reads "1.".
std::string NumberText(int index) { return std::to_string(index + 1) + "."; }


void SetSlider(const Handle<Slider>& slider, float value) {
  if (Slider* s = slider.Get()) s->SetValue(value);
}

float SliderValue(const Handle<Slider>& slider) {
  Slider* s = slider.Get();
  return s ? s->Value() : 0.0f;
}

}  // namespace

// Returns a copy, so changing the result leaves the table alone. With four entries, 0 to 3 come
// from the table, while -1 and 4 both give the "Unknown" entry in the no-command colours.
ProgramTypes CarCode::TypeEntry(int index) const {
  if (index >= 0 && index < static_cast<int>(programTypes.size()))
    return programTypes[static_cast<std::size_t>(index)];
  ProgramTypes unknown;
  unknown.name = "Unknown";
  unknown.type = -1;
  unknown.displayColor = noCommandColor;
  unknown.symbol = noCommandIcon;
  return unknown;
}

void CarCode::ShowPanelType(const ProgramTypes& entry) {
  if (UiImage* button = typeButton.Get()) button->color = entry.displayColor;
  if (UiImage* symbol = typeSymbol.Get()) symbol->sprite = entry.symbol;
  SetText(typeText, entry.name);
}

// Reads newProgram.time, so callers change the time first and refresh the panels afterwards.
void CarCode::ShowPanelTime() {
  SetText(timeText, TimeText(newProgram.time));
  SetText(timeText2, TimeText(newProgram.time));
}

void CarCode::ShowPanelStrength(float amount, const ProgramTypes& entry) {
  ShowBars(strength1, strength2, strength3, amount, entry.maxStrength);
  MirrorStrengthBars();
}

// Copies what bars 1 to 3 show at this moment, so it has to run after they are set.
void CarCode::MirrorStrengthBars() {
  SetShown(strength4, Shown(strength1));
  SetShown(strength5, Shown(strength2));
  SetShown(strength6, Shown(strength3));
}

void CarCode::MoveHighlight() {
  if (currentType < 0 || currentType >= static_cast<int>(commandButtons.size())) return;
  GameObject* button = commandButtons[static_cast<std::size_t>(currentType)].Get();
  GameObject* highlight = commandHighlight.Get();
  if (button && highlight) highlight->transform().SetPosition(button->transform().Position());
}

// The type index is passed apart from the command because UpdateListGraphics draws with the
// editor's currentType, while AddProgram and RevertListGraphics use the index kept in the command.
void CarCode::ShowLine(GameObject& lineObject, const CarProgram& command, int programType) {
  ProgramLine* line = lineObject.GetComponent<ProgramLine>();
  if (!line) return;
  const ProgramTypes entry = TypeEntry(programType);
  if (UiImage* button = line->typeButton.Get()) button->color = entry.displayColor;
  if (UiImage* symbol = line->typeSymbol.Get()) symbol->sprite = entry.symbol;
  SetText(line->typeText, entry.name);
  ShowBars(line->strength1, line->strength2, line->strength3, command.amount, entry.maxStrength);
  SetText(line->timeText, TimeText(command.time));
}

void CarCode::ResetNewMenu() {
  currentType = 0;
  const ProgramTypes entry = TypeEntry(0);
  newProgram = CarProgram{entry.type, 1.0f, 3.0f, 0};
  ShowPanelType(entry);
  for (const Handle<GameObject>* bar :
       {&strength1, &strength2, &strength3, &strength4, &strength5, &strength6})
    SetShown(*bar, true);
  SetText(timeText, TimeText(3.0f));
  SetText(timeText2, TimeText(3.0f));
  // With maxTime 5, the 3 s command puts the slider at 15. The second slider is set from what the
  // first then reports, which is 0 if there is no first slider.
  SetSlider(editTimeSlider, newProgram.time * maxTime);
  SetSlider(newTimeSlider, SliderValue(editTimeSlider));
  MoveHighlight();
}

void CarCode::ChangeType(int setType) {
  if (setType == -1) {
    currentType += 1;
  } else {
    currentType = setType;
  }
  // Stepping past the end wraps: with four entries, -1 at index 3 gives 4 and so 0. An outside
  // index passed in also becomes 0.
  if (currentType >= static_cast<int>(programTypes.size()) || currentType < 0) currentType = 0;
  SetType();
}

// A new type starts at its own full strength, since the old amount belongs to another maximum; the
// time is kept. newProgram is filled before UpdateListGraphics, which draws from it. The stored
// command changes only when AddProgram runs.
void CarCode::SetType() {
  const ProgramTypes entry = TypeEntry(currentType);
  newProgram.type = entry.type;
  newProgram.amount = entry.maxStrength;
  newProgram.programType = currentType;
  ShowPanelType(entry);
  SetShown(strength1, true);
  SetShown(strength2, true);
  SetShown(strength3, true);
  MirrorStrengthBars();
  ShowPanelTime();
  if (editExisting) UpdateListGraphics();
  MoveHighlight();
}

void CarCode::ChangeStrength() {
  const ProgramTypes entry = TypeEntry(currentType);
  if (!entry.hasStrength) return;
  const float m = entry.maxStrength;
  float& a = newProgram.amount;
  SetShown(strength1, true);
  SetShown(strength2, true);
  SetShown(strength3, true);
  // Cycles full, low, middle, full, showing three, one, two and three bars. The branches must stay
  // one else-if chain, or an amount just set by one could be advanced again by the next.
  if (a == m) {
    a = StrengthLow(m);
    SetShown(strength2, false);
    SetShown(strength3, false);
  } else if (a == StrengthLow(m)) {
    a = StrengthMid(m);
    SetShown(strength3, false);
  } else if (a == StrengthMid(m)) {
    a = m;
  }
  MirrorStrengthBars();
  if (editExisting) UpdateListGraphics();
}

void CarCode::ChangeTime(int dir) {
  newProgram.time += timeIncrement * static_cast<float>(dir);
  // With steps of 0.5 and maxTime 5, going up from 5 gives 5.5 and wraps to 0.5; going down from
  // 0.5 gives 0 and wraps to 5. A time of zero is thus not reachable by the buttons.
  if (newProgram.time > maxTime) newProgram.time = timeIncrement;
  if (newProgram.time <= 0.0f) newProgram.time = maxTime;
  ShowPanelTime();
  if (editExisting) UpdateListGraphics();
}

void CarCode::SetTime(Slider& slider) {
  // Undoes the scaling of the sliders: 15 with maxTime 5 is 3 s. maxTime must not be zero here.
  newProgram.time = slider.Value() / maxTime;
  ShowPanelTime();
  if (editExisting) UpdateListGraphics();
}

// Commits newProgram, either over the command being edited or as a new last one. Both ways keep
// carCode and programList equal in length and order and end with no edit open.
void CarCode::AddProgram() {
  const CarProgram copy = newProgram;
  GameObject* line = nullptr;
  if (editExisting && editIndex >= 0 && editIndex < static_cast<int>(carCode.size())) {
    carCode[static_cast<std::size_t>(editIndex)] = copy;
    line = programList[static_cast<std::size_t>(editIndex)].Get();
  } else {
    // An edit flag whose index fits no command is dropped, so the test further down also treats
    // this as an append and numbers the new line.
    editExisting = false;
    carCode.push_back(copy);
    if (GameObject* lineTemplate = listTemplate.Get()) {
      line = Instantiate(*lineTemplate, lineTemplate->transform().Position(), glm::quat(1, 0, 0, 0),
                         lineTemplate->transform().Parent());
      line->SetActive(true);
    }
    // Added even when there is no template and the line is null; otherwise later indices into the
    // two lists would drift apart.
    programList.push_back(line);
    editIndex = static_cast<int>(programList.size()) - 1;
  }
  ProgramLine* programLine = line ? line->GetComponent<ProgramLine>() : nullptr;
  if (line) ShowLine(*line, copy, copy.programType);
  int lineIndex = editIndex;
  if (!editExisting) {
    lineIndex = static_cast<int>(carCode.size()) - 1;
    if (programLine) {
      programLine->index = lineIndex;
      programLine->codeScript = this;
    }
    Invoke("ListToEnd", 0.1f);
  }
  if (programLine) {
    lineIndex = programLine->index;
    SetText(programLine->numberText, NumberText(lineIndex));
  }
  editIndex = -1;
  editExisting = false;
  SetSlider(newTimeSlider, newProgram.time * maxTime);
  if (newestEdit == -1 || lineIndex < newestEdit) newestEdit = lineIndex;
}

// Loads a copy of the command into the panels. Later changes show in its line through
// UpdateListGraphics, but carCode keeps the old values until AddProgram, which is what lets
// CloseEdit undo them.
void CarCode::EditCode(int index) {
  if (index < 0 || index >= static_cast<int>(carCode.size())) return;
  const CarProgram& command = carCode[static_cast<std::size_t>(index)];
  editIndex = index;
  editExisting = true;
  // A command from an unknown table entry is edited as entry 0 would be, keeping its fields.
  const bool known = command.programType >= 0 &&
                     command.programType < static_cast<int>(programTypes.size());
  currentType = known ? command.programType : 0;
  const ProgramTypes entry = TypeEntry(command.programType);
  newProgram.type = known ? entry.type : command.type;
  newProgram.amount = command.amount;
  newProgram.time = command.time;
  newProgram.programType = command.programType;
  ShowPanelType(entry);
  ShowPanelStrength(newProgram.amount, entry);
  ShowPanelTime();
  SetSlider(editTimeSlider, newProgram.time * maxTime);
  SetSlider(newTimeSlider, SliderValue(editTimeSlider));
  MoveHighlight();
}

// Deletes only the command open for editing; without a valid one it just ends the edit. After both
// lists lose the same position, ResetOrder closes the gap: deleting index 1 turns the line
// numbered "3." into "2.".
void CarCode::DeleteCode() {
  if (!editExisting || editIndex < 0 || editIndex >= static_cast<int>(carCode.size())) {
    editIndex = -1;
    editExisting = false;
    return;
  }
  const auto at = static_cast<std::ptrdiff_t>(editIndex);
  if (GameObject* line = programList[static_cast<std::size_t>(editIndex)].Get()) Destroy(line);
  programList.erase(programList.begin() + at);
  carCode.erase(carCode.begin() + at);
  editIndex = -1;
  editExisting = false;
  ResetOrder();
}

void CarCode::CloseEdit() {
  // Must come before editIndex is cleared, because the revert finds its line through it.
  if (editExisting) RevertListGraphics();
  editIndex = -1;
  editExisting = false;
}

void CarCode::ClearProgram() {
  // The line objects are destroyed while the list still holds their handles.
  for (const Handle<GameObject>& line : programList)
    if (GameObject* o = line.Get()) Destroy(o);
  carCode = {};
  programList = {};
  // An edit in progress has nothing left to edit.
  editIndex = -1;
  // Cleared before ChangeType, whose SetType would otherwise try to redraw a list line.
  editExisting = false;
  ChangeType(0);
}

void CarCode::SetOrder(int index, int direction) {
  const int target = index + direction;
  const int count = static_cast<int>(carCode.size());
  // A move off either end is ignored, as is one during a running animation, which still relies on
  // the positions it read at its start.
  if (index < 0 || index >= count || target < 0 || target > count - 1 || cantSwap) return;
  RectTransform* listRectangle = programListRect.Get();
  // The size is taken before the layout is switched off and written back after, so the list keeps
  // its extent while its lines move freely.
  const glm::vec2 size = listRectangle ? listRectangle->Size() : glm::vec2(0.0f);
  if (VerticalLayoutGroup* layout = programListGroup.Get()) layout->SetEnabled(false);
  if (listRectangle) listRectangle->SetSize(size);
  cantSwap = true;

  // Both lists get the same erase and insert. Moving index 0 of A, B, C by +1 gives B, A, C.
  const CarProgram moved = carCode[static_cast<std::size_t>(index)];
  carCode.erase(carCode.begin() + index);
  carCode.insert(carCode.begin() + target, moved);
  const Handle<GameObject> movedLine = programList[static_cast<std::size_t>(index)];
  programList.erase(programList.begin() + index);
  programList.insert(programList.begin() + target, movedLine);
  // Lines share their parent with the template, and their child positions run one ahead of the
  // program index: index 2 goes to child 3.
  if (GameObject* line = movedLine.Get()) line->transform().SetSiblingIndex(target + 1);
  ResetOrder();
  if (index == newestEdit) newestEdit = target;
  // The lists are already reordered, so the first handle is the displaced neighbour and the second
  // the moved line.
  swapRoutine = StartRoutine(SwapAnimation(programList[static_cast<std::size_t>(index)],
                                           programList[static_cast<std::size_t>(target)], size));
}

Routine CarCode::SwapAnimation(Handle<GameObject> swap1, Handle<GameObject> swap2, glm::vec2 size) {
  if (RectTransform* rect = programListRect.Get()) rect->SetSize(size);
  // With the layout off, both lines still stand at their old places, so each one's start is the
  // other's goal.
  const glm::vec3 pos1 = swap1 ? swap1->transform().LocalPosition() : glm::vec3(0.0f);
  const glm::vec3 pos2 = swap2 ? swap2->transform().LocalPosition() : glm::vec3(0.0f);
  float remaining = swapSpeed;
  while (remaining > 0.0f) {
    remaining -= Time::DeltaTime();
    // f falls from 1 to 0: with swapSpeed 0.2 and 0.15 left it is 0.75, a quarter of the way. The
    // clamp lands both lines exactly on their goals when the last frame overshoots. A swapSpeed of
    // 0 skips the loop and with it the division.
    const float f = std::clamp(remaining / swapSpeed, 0.0f, 1.0f);
    if (swap1) swap1->transform().SetLocalPosition(pos2 + (pos1 - pos2) * f);
    if (swap2) swap2->transform().SetLocalPosition(pos1 + (pos2 - pos1) * f);
    co_await EndOfFrame();
    if (RectTransform* rect = programListRect.Get()) rect->SetSize(size);
  }
  // Reached only when the routine runs to its end; code that stops it early has to switch the
  // layout on and release cantSwap itself, or reordering stays blocked.
  if (VerticalLayoutGroup* layout = programListGroup.Get()) layout->SetEnabled(true);
  cantSwap = false;
}

void CarCode::ListToEnd() {
  if (ScrollRect* scroll = listRect.Get()) scroll->SetNormalizedPosition({0.0f, -0.1f});
}

// Each line stores its own index, so this has to follow any removal or move in programList.
// Entries without a line are skipped but still counted, which keeps the numbers in step with
// carCode.
void CarCode::ResetOrder() {
  for (std::size_t i = 0; i < programList.size(); ++i) {
    GameObject* lineObject = programList[i].Get();
    ProgramLine* line = lineObject ? lineObject->GetComponent<ProgramLine>() : nullptr;
    if (!line) continue;
    line->index = static_cast<int>(i);
    SetText(line->numberText, NumberText(static_cast<int>(i)));
  }
}

// Previews the unsaved newProgram in the edited line; the stored command is not touched.
void CarCode::UpdateListGraphics() {
  if (editIndex < 0 || editIndex >= static_cast<int>(programList.size())) return;
  if (GameObject* line = programList[static_cast<std::size_t>(editIndex)].Get())
    ShowLine(*line, newProgram, currentType);
}

void CarCode::RevertListGraphics() {
  if (editIndex < 0 || editIndex >= static_cast<int>(programList.size())) return;
  // Only programList's size was checked, so this relies on carCode having the same length.
  const CarProgram& stored = carCode[static_cast<std::size_t>(editIndex)];
  if (GameObject* line = programList[static_cast<std::size_t>(editIndex)].Get())
    ShowLine(*line, stored, stored.programType);
}

}  // namespace voltrix
