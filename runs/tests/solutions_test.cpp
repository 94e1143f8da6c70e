/*
 * Stored text becomes a list of solution entries and one tile per entry; choosing a tile loads its
 * program, and a finished run is written back to the text. A record reads
 * vehicle;commands;time;program, records are joined by "_" and each command ends in ":". The tests
 * store their text before Open, which loads it. When an auto save exists it takes entry 0 and
 * moves the stored records up by one, so an entry number and a record's place in the text can
 * differ.
 */
#include "runs/tests/level_screen.h"
#include "programs/program_text.h"

namespace voltrix::test {
namespace {

class Solutions : public LevelScreen {
 protected:
  // The tiles under the tiles' parent, in child order, as "vehicle|commands|time".
  std::vector<std::string> Tiles() {
    std::vector<std::string> out;
    Transform* parent = code->solutionTile->transform().Parent();
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
      GameObject& tile = parent->GetChild(i)->gameObject();
      // Skips the inactive template, which shares the parent, and tiles that are marked for
      // destruction but still attached.
      if (!tile.ActiveSelf() || tile.IsBeingDestroyed()) continue;
      SolutionSelection* s = tile.GetComponent<SolutionSelection>();
      out.push_back(s->vehicle->text + "|" + s->commands->text + "|" + s->time->text);
    }
    return out;
  }
  // Looks up by entry number, not by position on screen, as the two differ once the vehicle's own
  // tiles are moved forward. Gives null when no live tile has that entry.
  SolutionSelection* TileOf(int entry) {
    for (const Handle<GameObject>& tile : code->solutionButtons)
      if (tile && tile->GetComponent<SolutionSelection>()->index == entry)
        return tile->GetComponent<SolutionSelection>();
    return nullptr;
  }
  void Store(const std::string& key, const std::string& value) {
    ASSERT_TRUE(store.Store().SetString(key, value));
  }
};

// Each tile of the loaded vehicle goes in ahead of the one before it, so the Rover's entry 3 shows
// before its entry 2, and the Van's entry 1 comes last. The auto save takes the loaded vehicle's
// name, with "-" for count and time.
TEST_F(Solutions, TilesShowTheAutoSaveThenTheVehiclesOwnLaterRecordsFirst) {
  Store("Test RoadProgram", "0,1,3,0:");
  Store("Test RoadSolutions", "Van;2;5.00;0,1,1,0:_Rover;3;7.00;0,1,2,0:_Rover;2;9.50;1,1,1,1:");
  Open();
  ASSERT_EQ(code->solutions.size(), 4u);
  EXPECT_EQ(code->solutions[0], "Rover;-;-;0,1,3,0:");
  EXPECT_EQ(code->programs, (std::vector<std::string>{"0,1,3,0:", "0,1,1,0:", "0,1,2,0:", "1,1,1,1:"}));
  EXPECT_EQ(Tiles(), (std::vector<std::string>{"Last Session|Auto Save|", "Rover|2 Commands|9.50s",
                                                "Rover|3 Commands|7.00s", "Van|2 Commands|5.00s"}));
  EXPECT_EQ(TileOf(2)->tile->color, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(TileOf(1)->tile->color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(TileOf(0)->tile->color, glm::vec4(0.5f, 0.5f, 0.5f, 1));  // the template's
  EXPECT_TRUE(code->solutionsMenu->gameObject().ActiveSelf());
}

TEST_F(Solutions, WithoutAnAutoSaveTheVehiclesTilesGoToChildPositionOne) {
  Store("Test RoadSolutions", "Van;2;5.00;0,1,1,0:_Rover;3;7.00;0,1,2,0:");
  Open();
  ASSERT_EQ(code->solutions.size(), 2u);
  Transform* parent = code->solutionTile->transform().Parent();
  EXPECT_EQ(parent->GetChild(0), &code->solutionTile->transform());
  // Child 0 is the template; the Rover's entry 1 was put in front of the Van's entry 0.
  EXPECT_EQ(parent->GetChild(1)->gameObject().GetComponent<SolutionSelection>()->index, 1);
}

TEST_F(Solutions, NothingStoredMakesNoTilesAndLeavesTheMenuClosed) {
  // The text begins with a separator, so its first record is empty, and the Rover record behind it
  // gives no entry either.
  Store("Test RoadSolutions", "_Rover;3;7.00;0,1,2,0:");
  Open();
  EXPECT_TRUE(code->solutions.empty());
  EXPECT_TRUE(code->solutionButtons.empty());
  EXPECT_FALSE(code->solutionsMenu->gameObject().ActiveSelf());
}

TEST_F(Solutions, ChoosingATileLoadsItsProgramAndAnotherVehiclesNeedsConfirming) {
  Store("Test RoadSolutions", "Rover;2;7.00;0,1,2,0:2,0.66,1.5,3:_Van;1;5.00;1,-1,4,2:");
  Open();
  // Set to a value other than -1 so that the reset done by loading can be seen.
  code->newestEdit = 3;
  TileOf(0)->gameObject().GetComponent<Button>()->Click();
  ASSERT_EQ(code->carCode.size(), 2u);
  EXPECT_EQ(code->carCode[1], (CarProgram{2, 0.66f, 1.5f, 3}));
  EXPECT_EQ(code->programList.size(), 2u);
  EXPECT_EQ(code->newestEdit, -1);
  EXPECT_EQ(code->newProgram, (CarProgram{0, 1.0f, 3.0f, 0}));
  EXPECT_EQ(code->loadedProgram, 0);

  TileOf(1)->gameObject().GetComponent<Button>()->Click();
  EXPECT_TRUE(code->solutionWarning->ActiveSelf());
  EXPECT_EQ(code->carCode.size(), 2u);  // not loaded yet
  code->SolutionWarningLoad();
  driver.RunFrames(1);
  ASSERT_EQ(code->carCode.size(), 1u);
  EXPECT_EQ(code->carCode[0], (CarProgram{1, -1.0f, 4.0f, 2}));
  EXPECT_EQ(code->programList.size(), 1u);
  EXPECT_FALSE(code->skipCheck);
}

// The second command has two numbers instead of four. Reading ends there, so the well-formed third
// command is dropped too.
TEST_F(Solutions, AProgramThatStopsReadingLoadsItsFirstCommands) {
  Store("Test RoadSolutions", "Rover;3;7.00;0,1,2,0:2,0.5:1,1,1,1:");
  Open();
  code->LoadProgram(TileOf(0));
  EXPECT_EQ(code->carCode, (CarProgramList{{0, 1.0f, 2.0f, 0}}));
}

TEST_F(Solutions, FirstFinishedRunIsStoredAloneAndComesBackAfterTheAutoSave) {
  Open();
  Add(0, 2.0f);
  Add(3, 1.0f);
  code->SaveProgram();
  code->SaveSolution(12.3f);
  EXPECT_EQ(Stored("Test RoadSolutions"), "Rover;2;12.30;0,1,2,0:2,1,1,3:");
  EXPECT_EQ(code->loadedProgram, 0);
  code->LoadSolutions();
  // The run was entry 0 when it was saved; after reloading, the auto save written by SaveProgram
  // stands before it.
  EXPECT_EQ(code->solutions, (std::vector<std::string>{"Rover;-;-;0,1,2,0:2,1,1,3:",
                                                       "Rover;2;12.30;0,1,2,0:2,1,1,3:"}));
}

TEST_F(Solutions, ABetterRunReplacesTheRecordItBeatsAndKeepsOtherVehicles) {
  Store("Test RoadProgram", "0,1,3,0:");
  Store("Test RoadSolutions", "Truck;1;1.00;1,1,1,1:_Rover;5;10.00;0,1,1,0:");
  Open();
  for (int i = 0; i < 4; ++i) Add(0, 1.0f);
  // With 4 commands in 9.50 s against 5 in 10.00 s, the run takes over the Rover's place in the
  // text, behind the Truck.
  code->SaveSolution(9.5f);
  EXPECT_EQ(Stored("Test RoadSolutions"), "Truck;1;1.00;1,1,1,1:_Rover;4;9.50;0,1,1,0:0,1,1,0:0,1,1,0:0,1,1,0:");
  // Another vehicle has none yet: its run is added.
  code->loadedVehicle = 1;
  code->SaveSolution(30.0f);
  EXPECT_EQ(SplitSolutions(Stored("Test RoadSolutions")).size(), 3u);
  // Entry 0 is the auto save, 1 the Truck and 2 the Rover, so the added run is 3.
  EXPECT_EQ(code->loadedProgram, 3);
}

}  // namespace
}  // namespace voltrix::test
