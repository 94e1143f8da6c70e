/*
 * Edits a car's program through the level screen: composing, adding, changing, deleting,
 * reordering and clearing commands. The composed command lives in newProgram, the stored ones in
 * carCode, and programList holds one visible line for each stored command in the same order.
 * AddProgram appends while composing, but writes back to editIndex while editExisting is set, so
 * the tests choose the mode with EditCode or CloseEdit first. Lines that move or go away need
 * frames to settle, while the stored commands change at once.
 */
#include "runs/tests/level_screen.h"

namespace voltrix::test {
namespace {

class Editor : public LevelScreen {
 protected:
  Editor() { Open(); }
  // The at call throws on a bad index, so a missing line fails the test instead of reading past
  // the list.
  ProgramLine* Line(int i) { return code->programList.at(static_cast<std::size_t>(i))->GetComponent<ProgramLine>(); }
  std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    for (const Handle<GameObject>& line : code->programList)
      numbers.push_back(line->GetComponent<ProgramLine>()->numberText->text);
    return numbers;
  }
  // The six bars form two equal groups, 1 to 3 and 4 to 6. A third lights bars 1 and 4, two thirds
  // light 1, 2, 4 and 5, and full strength lights them all.
  std::vector<bool> Bars() {
    return {code->strength1->ActiveSelf(), code->strength2->ActiveSelf(), code->strength3->ActiveSelf(),
            code->strength4->ActiveSelf(), code->strength5->ActiveSelf(), code->strength6->ActiveSelf()};
  }
  // Table entries of the shipped content.
  static constexpr int kForward = 0, kRight = 1, kLeft = 2, kBrake = 3, kReverse = 4;
};

TEST_F(Editor, SetUpComposesAFullStrengthCommandOfTheFirstType) {
  // The values are type, amount, time and programType. Type is what the command does, while
  // programType is its entry in the table of commands.
  EXPECT_EQ(code->newProgram, (CarProgram{0, 1.0f, 3.0f, 0}));
  EXPECT_EQ(code->typeText->text, "Forward");
  EXPECT_EQ(code->timeText->text, "3s");
  EXPECT_EQ(code->timeText2->text, "3s");
  // The slider holds the time multiplied by the longest time of 10, so 3 s stands at 30.
  EXPECT_EQ(code->newTimeSlider->Value(), 30.0f);
  EXPECT_EQ(code->commandHighlight->transform().Position(), code->commandButtons[0]->transform().Position());
}

TEST_F(Editor, StrengthRingGoesFullThenThirdThenTwoThirds) {
  code->ChangeType(kLeft);  // full strength -1
  EXPECT_EQ(code->newProgram.amount, -1.0f);
  code->ChangeStrength();
  // The expected value is written as a product because floats are compared exactly here. The sign
  // of the full strength must survive each step.
  EXPECT_EQ(code->newProgram.amount, -1.0f * 0.33f);
  EXPECT_EQ(Bars(), (std::vector<bool>{true, false, false, true, false, false}));
  code->ChangeStrength();
  EXPECT_EQ(code->newProgram.amount, -1.0f * 0.66f);
  EXPECT_EQ(Bars(), (std::vector<bool>{true, true, false, true, true, false}));
  code->ChangeStrength();
  EXPECT_EQ(code->newProgram.amount, -1.0f);
  EXPECT_EQ(Bars(), std::vector<bool>(6, true));

  code->ChangeType(kReverse);  // no strength to choose
  code->ChangeStrength();
  EXPECT_EQ(code->newProgram.amount, -1.0f);
  // Reverse shares type 0 with Forward. The negative amount and its own programType, 4, tell them
  // apart.
  EXPECT_EQ(code->newProgram.type, 0);
  EXPECT_EQ(code->newProgram.programType, kReverse);
}

// The times run from 0.5 to 10 in steps of 0.5 and skip 0: a step up from 10 lands on 0.5, and a
// step down from 0.5 lands on 10.
TEST_F(Editor, TimeRingWrapsBetweenTheIncrementAndTheLongestTime) {
  code->newProgram.time = 10.0f;
  code->ChangeTime(1);
  EXPECT_EQ(code->newProgram.time, 0.5f);
  code->ChangeTime(-1);
  EXPECT_EQ(code->newProgram.time, 10.0f);
  code->ChangeTime(-1);
  EXPECT_EQ(code->newProgram.time, 9.5f);
  EXPECT_EQ(code->timeText->text, "9.5s");
  // The slider carries time × maxTime.
  code->newTimeSlider->SetValue(25.0f);
  EXPECT_EQ(code->newProgram.time, 2.5f);
  EXPECT_EQ(code->timeText2->text, "2.5s");
}

TEST_F(Editor, TypeChangeKeepsTheTimeAndNextTypeWraps) {
  code->newProgram.time = 1.5f;
  code->ChangeType(static_cast<int>(code->programTypes.size()) - 1);
  // An argument of -1 asks for the next type. From the last entry that is entry 0.
  code->ChangeType(-1);
  EXPECT_EQ(code->currentType, 0);
  EXPECT_EQ(code->newProgram.time, 1.5f);
  EXPECT_EQ(code->timeText->text, "1.5s");
}

TEST_F(Editor, AddingNumbersTheLinesAndTheComposedCommandStays) {
  Add(kForward, 2.0f);
  addButton->Click();  // the composing command is kept: two equal commands
  Add(kBrake, 1.5f);
  ASSERT_EQ(code->carCode.size(), 3u);
  EXPECT_EQ(code->carCode[0], code->carCode[1]);
  EXPECT_EQ(code->carCode[2], (CarProgram{2, 1.0f, 1.5f, kBrake}));
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1.", "2.", "3."}));
  EXPECT_EQ(Line(2)->typeText->text, "Brake");
  EXPECT_EQ(Line(2)->timeText->text, "1.5s");
  // After three additions the marker is at 0, not at the last index, 2.
  EXPECT_EQ(code->newestEdit, 0);
  EXPECT_EQ(code->newTimeSlider->Value(), 15.0f);
  // The list scrolls to its end a moment later.
  driver.RunFrames(6);
  EXPECT_EQ(code->listRect->NormalizedPosition(), glm::vec2(0.0f, -0.1f));
  // Lines are laid out in order below one another.
  EXPECT_GT(code->programList[0]->transform().LocalPosition().y, code->programList[1]->transform().LocalPosition().y);
}

TEST_F(Editor, TappingALineEditsItAndClosingShowsTheStoredCommandAgain) {
  Add(kForward, 2.0f);
  Add(kRight, 1.0f);
  // Set to none beforehand, so the check at the end shows that opening and closing an edit does
  // not mark a line.
  code->newestEdit = -1;
  code->programList[1]->GetComponent<Button>()->Click();  // tap line 2
  EXPECT_TRUE(code->editExisting);
  EXPECT_EQ(code->editIndex, 1);
  EXPECT_EQ(code->currentType, kRight);
  EXPECT_EQ(code->editTimeSlider->Value(), 10.0f);
  code->ChangeType(kBrake);
  EXPECT_EQ(Line(1)->typeText->text, "Brake");  // the line previews the edit
  // Changing the type touched the line and newProgram but not carCode. Closing redraws the line
  // from the stored command, which is why "Right" comes back.
  code->CloseEdit();
  EXPECT_EQ(Line(1)->typeText->text, "Right");
  EXPECT_EQ(code->carCode[1], (CarProgram{1, 1.0f, 1.0f, kRight}));
  EXPECT_FALSE(code->editExisting);
  EXPECT_EQ(code->editIndex, -1);
  EXPECT_EQ(code->newestEdit, -1);
}

TEST_F(Editor, ConfirmingAnEditWritesItAndMarksTheNewestEdit) {
  Add(kForward, 2.0f);
  Add(kRight, 1.0f);
  Add(kForward, 3.0f);
  code->newestEdit = 2;
  code->EditCode(1);
  code->ChangeType(kBrake);
  code->ChangeStrength();
  // In edit mode this overwrites command 1 instead of appending, so the count stays at 3. The
  // marker also moves from 2 to the edited line.
  code->AddProgram();
  EXPECT_EQ(code->carCode[1], (CarProgram{2, 1.0f * 0.33f, 1.0f, kBrake}));
  EXPECT_EQ(code->carCode.size(), 3u);
  EXPECT_EQ(code->newestEdit, 1);
  EXPECT_FALSE(Line(1)->strength2->ActiveSelf());
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1.", "2.", "3."}));
}

TEST_F(Editor, DeleteRemovesTheEditedCommandAndRenumbers) {
  Add(kForward, 1.0f);
  Add(kRight, 2.0f);
  Add(kBrake, 3.0f);
  // A handle rather than a raw pointer, because it can be tested after the line's object is
  // destroyed.
  const Handle<GameObject> removed = code->programList[1];
  code->DeleteCode();  // not editing: nothing goes
  EXPECT_EQ(code->carCode.size(), 3u);
  code->EditCode(1);
  code->DeleteCode();
  // The removed line's object is given a frame to go away before its handle is checked.
  driver.RunFrames(1);
  ASSERT_EQ(code->carCode.size(), 2u);
  EXPECT_EQ(code->carCode[1].programType, kBrake);
  EXPECT_FALSE(removed);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1.", "2."}));
  EXPECT_EQ(Line(1)->index, 1);
  EXPECT_FALSE(code->editExisting);
}

TEST_F(Editor, MovingALineSwapsItWithAnimationAndFollowsTheNewestEdit) {
  Add(kForward, 1.0f);
  Add(kRight, 2.0f);
  Add(kBrake, 3.0f);
  driver.RunFrames(2);
  // These pointers follow the line objects themselves, since the swap changes which index in
  // programList each one has.
  GameObject* second = code->programList[1].Get();
  GameObject* third = code->programList[2].Get();
  const glm::vec3 secondAt = second->transform().LocalPosition();
  const glm::vec3 thirdAt = third->transform().LocalPosition();
  code->newestEdit = 2;
  code->programList[2]->transform().Find("Up")->gameObject().GetComponent<Button>()->Click();
  EXPECT_EQ(code->carCode[1].programType, kBrake);
  EXPECT_EQ(code->carCode[2].programType, kRight);
  EXPECT_EQ(code->programList[1].Get(), third);
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1.", "2.", "3."}));
  // The marked command moved from index 2 to 1, and the marker goes with it.
  EXPECT_EQ(code->newestEdit, 1);
  EXPECT_TRUE(code->cantSwap);
  // The layout group is off during the swap; left on, it would put the lines straight into their
  // places and work against the animation.
  EXPECT_FALSE(code->programListGroup->Enabled());
  EXPECT_EQ(third->transform().GetSiblingIndex(), 2);  // the template is child 0

  code->SetOrder(0, 1);  // refused while the swap runs
  EXPECT_EQ(code->carCode[0].programType, kForward);
  driver.RunFrames(5);  // half of the 0.2 s swap: both lines on their way
  EXPECT_LT(third->transform().LocalPosition().y, secondAt.y);
  EXPECT_GT(third->transform().LocalPosition().y, thirdAt.y);
  // With the first 5 frames this makes 0.3 s, past the end of the 0.2 s swap.
  driver.RunFrames(10);
  EXPECT_FALSE(code->cantSwap);
  EXPECT_TRUE(code->programListGroup->Enabled());
  // The layout group is on again and gets one frame to place the lines, after which their
  // positions have to match exactly.
  driver.RunFrames(1);
  EXPECT_EQ(third->transform().LocalPosition(), secondAt);
  EXPECT_EQ(second->transform().LocalPosition(), thirdAt);

  code->SetOrder(0, -1);  // the first cannot move earlier, the last not later
  code->SetOrder(2, 1);
  EXPECT_FALSE(code->cantSwap);
  code->newestEdit = 2;
  code->SetOrder(0, 1);  // not the newest edit: it stays
  EXPECT_EQ(code->newestEdit, 2);
}

// A stop in the middle of a swap must release both the swap lock and the layout group. Otherwise
// later moves would be refused and the lines would no longer be laid out.
TEST_F(Editor, StoppingDuringASwapRestoresTheLayout) {
  Add(kForward, 1.0f);
  Add(kRight, 2.0f);
  code->SetOrder(1, -1);
  ASSERT_TRUE(code->cantSwap);
  code->StopProgram();
  EXPECT_FALSE(code->cantSwap);
  EXPECT_TRUE(code->programListGroup->Enabled());
}

TEST_F(Editor, ClearEmptiesTheProgramAndComposesTheFirstTypeAtFullStrength) {
  Add(kBrake, 1.0f);
  code->ChangeStrength();
  Add(kLeft, 2.0f);
  // Clearing starts from edit mode on purpose, since editIndex then points at a command that is
  // about to be removed.
  code->EditCode(0);
  code->ClearProgram();
  driver.RunFrames(1);
  EXPECT_TRUE(code->carCode.empty());
  EXPECT_TRUE(code->programList.empty());
  EXPECT_EQ(code->currentType, 0);
  EXPECT_EQ(code->newProgram.amount, 1.0f);
  EXPECT_EQ(code->newProgram.programType, 0);
  EXPECT_EQ(code->typeText->text, "Forward");
  EXPECT_EQ(Bars(), std::vector<bool>(6, true));
  // The editor is composing again: adding appends, it does not write a removed command.
  addButton->Click();
  EXPECT_EQ(code->carCode.size(), 1u);
}

// Type 42 lies outside the table. Editing falls back to entry 0 for the display, but the strength
// change is ignored and confirming writes back the same command, its 42 included.
TEST_F(Editor, CommandOfAnUnknownTypeShowsANeutralLineAndEditsSafely) {
  code->newProgram = CarProgram{1, 0.5f, 2.0f, 42};
  code->AddProgram();
  EXPECT_EQ(Line(0)->typeText->text, "Unknown");
  code->EditCode(0);
  EXPECT_EQ(code->currentType, 0);
  code->ChangeStrength();
  code->AddProgram();
  EXPECT_EQ(code->carCode[0], (CarProgram{1, 0.5f, 2.0f, 42}));
}

}  // namespace
}  // namespace voltrix::test
