// The game window: the level screen composed from the shipped content and played through its
// buttons as a player plays it; the interface layer's layout, pointer routing and markup; the
// input script; and the executable from the outside (broken content, scripted screenshots).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/game_script.h"
#include "platform/prefs/preference_store.h"
#include "app/tests/outside_run.h"
#include "content/program_content.h"
#include "levels/track_builder.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/image.h"
#include "platform/render/screen.h"
#include "platform/render/window.h"
#include "platform/util/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/text_input.h"
#include "platform/widgets/ui_image.h"
#include "effects/cam_follow.h"
#include "effects/framing_camera.h"
#include "runs/level_select.h"
#include "effects/menu_slide.h"
#include "runs/car_code.h"
#include "platform/render/render_quality.h"
#include "presentation/options_menu.h"
#include "presentation/save_problem_notice.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene.h"
#include "presentation/screens/screen.h"
#include "presentation/screens/screen_dump.h"
#include "presentation/screens/widgets.h"
#include "runs/game_tracker.h"
#include "runs/level_pack_lock.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {
namespace {

using screens::WidgetInput;

// --- The level screen, headless ----------------------------------------------------------------

class GameWindow : public ::testing::Test {
 protected:
  GameWindow() {
    Log::SetStderr(false);
    Log::SetFile({});
    Physics::Install(engine);
  }
  ~GameWindow() override { Time::SetTimeScale(1.0f); }

  /// Loads the main scene from the shipped content, goes from the main menu straight to the
  /// level screen on the stored road, and lets the road stand.
  void Open() {
    const GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content) << read.error;
    content = *read.content;
    Time::SetFixedDeltaTime(content.programs.fixedStep);
    Time::SetMaxFixedStepsPerFrame(1000);
    screens::RegisterMainScene(content);
    SceneManager::LoadMain(screens::kMainScene);
    screen = screens::FindGameScreen();
    ASSERT_TRUE(screen.screens && screen.screens->Open("level"));
    input = std::make_unique<WidgetInput>(*screen.canvas);
    Settle();
  }

  /// The shipped content, for settings made before the screen opens.
  static GameContent Shipped() {
    const GameContentRead read = LoadGameContent();
    EXPECT_TRUE(read.content) << read.error;
    return read.content ? *read.content : GameContent{};
  }

  /// Frames until no build is under way and the panels have stopped sliding.
  void Settle() {
    ASSERT_TRUE(driver.RunUntil([this] { return !screen.level.builder->building; }, 300));
    driver.RunFrames(40);
  }

  /// Clicks the named button where it is shown, as a player's pointer does.
  void Press(const std::string& name, int times = 1) {
    for (int i = 0; i < times; ++i) {
      ASSERT_TRUE(input->ClickNamed(name)) << name << " is not shown";
      driver.RunFrames(1);
    }
  }

  /// Forward for 6 s, then brake for 2.5 s: composed with the time steps and the type buttons.
  void ComposeFirstRoadSolution() {
    Press("TimeUp", 6);
    Press("AddButton");
    Press("TypeBrake");
    Press("TimeDown", 7);
    Press("AddButton");
    ASSERT_EQ(ProgramText(), "0,1,6,0:2,1,2.5,3:");
  }

  std::string ProgramText() const {
    std::string text;
    for (const CarProgram& c : screen.runner->carCode)
      text += std::to_string(c.type) + "," + FormatGeneralForTest(c.amount) + "," + FormatGeneralForTest(c.time) +
              "," + std::to_string(c.programType) + ":";
    return text;
  }
  static std::string FormatGeneralForTest(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }

  const Text* Label(const char* name) const {
    const GameObject* o = Find(name);
    return o ? o->GetComponent<Text>() : nullptr;
  }

  ScratchStore store{"game_window"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 60.0f};
  GameContent content;
  screens::GameScreen screen;
  std::unique_ptr<WidgetInput> input;
};

// A store that cannot be written: the player is told once, the run plays and its result shows.
TEST_F(GameWindow, StoreThatCannotBeWrittenIsToldOncePerStartAndTheRunStillPlays) {
  std::ofstream(store.Folder() / "blocker") << "a file where the store's folder should be";
  PreferenceStore broken(store.Folder() / "blocker" / "prefs.db");
  ScopedPrefs lent(broken);
  SaveProblemNotice::ResetShown();
  Open();
  const GameObject* notice = Find("SaveNotice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->ActiveInHierarchy());
  ASSERT_TRUE(Label("SaveNoticeText"));
  ASSERT_TRUE(Label("SaveNoticeReason"));
  EXPECT_EQ(Label("SaveNoticeText")->text, "Progress cannot be saved:");
  const std::string told = Label("SaveNoticeReason")->text;
  EXPECT_EQ(told.rfind("preference store " + (store.Folder() / "blocker").string(), 0), 0u) << told;
  EXPECT_EQ(told.find("NaN"), std::string::npos);

  ComposeFirstRoadSolution();
  Press("playButton");
  ASSERT_TRUE(driver.RunUntil([this] { return screen.tracker->awardStepDone || screen.tracker->failed; }, 3000));
  EXPECT_TRUE(screen.tracker->levelComplete) << screen.tracker->failureReason;
  EXPECT_TRUE(screen.tracker->completeAward);
  EXPECT_FALSE(screen.tracker->saveError.empty());
  // Once per start: gone after its time, and the failed verdict does not bring it back.
  driver.RunFrames(60 * 8);
  EXPECT_FALSE(Find("SaveNotice"));
}

TEST_F(GameWindow, PlayerSolvesTheFirstRoadThroughTheEditorAndRetries) {
  Open();
  ASSERT_EQ(screen.level.builder->selectedPack, 0);
  ASSERT_EQ(screen.level.builder->selectedRoad, 0);
  ComposeFirstRoadSolution();
  Press("playButton");
  // Editing controls make way for the run's.
  EXPECT_FALSE(Find("playButton"));
  EXPECT_TRUE(Find("stopSimulationButton"));
  ASSERT_TRUE(driver.RunUntil([this] { return screen.tracker->awardStepDone || screen.tracker->failed; }, 3000));
  EXPECT_TRUE(screen.tracker->levelComplete) << screen.tracker->failureReason;
  EXPECT_EQ(Prefs().GetInt("First DriveComplete"), 1);
  EXPECT_EQ(Prefs().GetInt("First DrivetimeAward"), 1);
  EXPECT_EQ(Prefs().GetInt("First DrivecommandAward"), 1);
  // The result screen's stars show the awards earned, in the level selection's award colour.
  for (const char* star : {"Award1", "Award2", "Award3"})
    EXPECT_EQ(Find(star)->GetComponent<UiImage>()->color, screen.select->awardColor) << star;
  // The finished car stays where it stopped, and falls silent under the result screen.
  const VehicleController2* car = screen.runner->controller.Get();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(car->engineSource.Get(), nullptr);
  EXPECT_EQ(car->engineSource->Volume(), 0.0f);

  Press("tryAgainButton");
  driver.RunFrames(60);
  EXPECT_TRUE(screen.runner->Enabled());
  EXPECT_FALSE(screen.runner->playProgram);
  EXPECT_EQ(ProgramText(), "0,1,6,0:2,1,2.5,3:");
  EXPECT_FALSE(Find("ResultScreen"));
  EXPECT_TRUE(Find("playButton"));
  EXPECT_TRUE(Find("AddPanel"));
  // The road stands for editing again and the best records show.
  EXPECT_TRUE(screen.level.builder->trackParent);
  EXPECT_EQ(Label("BestLine")->text, "Best: 7.12s   least commands 2");
  // The run is kept as a solution beside the last session's program.
  EXPECT_EQ(screen.runner->solutionButtons.size(), 2u);
  EXPECT_TRUE(Find("SolutionsMenu"));
}

TEST_F(GameWindow, RunCameraFollowsTheCarFromBehindAndReturnsToTheFraming) {
  Open();
  const glm::quat framed = screen.runCamera->transform().Rotation();
  Press("TimeUp", 4);
  Press("AddButton");
  Press("playButton");
  ASSERT_TRUE(driver.RunUntil([this] { return screen.runner->playProgram; }, 300));
  driver.RunFrames(90);
  const GameObject* car = screen.runner->currentVehicle.Get();
  ASSERT_TRUE(car);
  const Transform& cam = screen.runCamera->transform();
  // Behind and above the car, looking ahead and down at it.
  EXPECT_LT(cam.Position().z, car->transform().Position().z - 5.0f);
  EXPECT_GT(cam.Position().y, car->transform().Position().y + 4.0f);
  EXPECT_GT(cam.Forward().z, 0.7f);
  EXPECT_LT(cam.Forward().y, -0.2f);
  const glm::vec3 toCar = glm::normalize(car->transform().Position() - cam.Position());
  EXPECT_GT(glm::dot(toCar, cam.Forward()), 0.95f);
  Press("stopSimulationButton");
  driver.RunFrames(60);
  EXPECT_LT(glm::distance(cam.Position(), screen.level.camera->transform().Position()), 0.01f);
  EXPECT_GT(std::fabs(glm::dot(cam.Rotation(), framed)), 0.9999f);
}

TEST_F(GameWindow, StartsOnTheStoredRoadFramedAndRevealed) {
  ASSERT_TRUE(Prefs().SetInt("LastPack", 1));
  ASSERT_TRUE(Prefs().SetInt("LastTrack", 3));
  ASSERT_TRUE(Prefs().SetString("Narrow PassSolutions", "Cruiser;4;9.5;0,1,2.6,0:"));
  ASSERT_TRUE(Prefs().SetString("First DriveSolutions", "Cruiser;2;7.12;0,1,6,0:2,1,2.5,3:"));
  Open();
  EXPECT_EQ(screen.level.builder->selectedPack, 1);
  EXPECT_EQ(screen.level.builder->selectedRoad, 3);
  EXPECT_EQ(Label("RoadTitle")->text, "4. Narrow Pass");
  // The level selection was filled for the stored road before it was ever shown.
  EXPECT_EQ(screen.select->currentTrack, 3);
  EXPECT_EQ(screen.select->levelTitle->text, "Narrow Pass");
  EXPECT_EQ(screen.menu->packLabel->text, "Canyon   road 4 / 10");
  // The stored road's own solutions, not those of the road the builder starts out on.
  ASSERT_EQ(screen.runner->solutions.size(), 1u);
  EXPECT_EQ(screen.runner->solutions[0], "Cruiser;4;9.5;0,1,2.6,0:");
  EXPECT_EQ(screen.level.builder->loadedPieces.size(), content.packs[1].roads[3].pieces.size());
  // The framing camera measured this road, and the run camera rests where it framed it.
  const CamMoveToFit& fit = *screen.level.camera;
  EXPECT_GT(fit.lastMoves.z, 0);
  EXPECT_LT(fit.lastMoves.z, CamMoveToFit::kMaxMoves);
  EXPECT_LT(glm::distance(screen.runCamera->transform().Position(), fit.transform().Position()), 0.01f);
  // Every shown part of the road carries its own materials again: the reveal has ended.
  EXPECT_TRUE(screen.level.builder->trackParent->ActiveInHierarchy());
}

TEST_F(GameWindow, StoredSelectionFromOlderContentStartsAtTheFirstRoad) {
  ASSERT_TRUE(Prefs().SetInt("LastPack", 42));
  ASSERT_TRUE(Prefs().SetInt("LastTrack", 7));
  Open();
  EXPECT_EQ(screen.level.builder->selectedPack, 0);
  EXPECT_EQ(screen.level.builder->selectedRoad, 0);
}

TEST_F(GameWindow, SteppingWrapsAtBothEndsAndStoresTheSelection) {
  // Enough awards for the second pack, not for the third.
  {
    const GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content);
    ASSERT_TRUE(Prefs().SetInt("Awards", read.content->packs[1].awardRequirement));
    ASSERT_LT(Prefs().GetInt("Awards"), read.content->packs[2].awardRequirement);
  }
  Open();
  // The second pack's unlock was shown before: it opens at once.
  ASSERT_TRUE(Prefs().SetInt("ShownUnlock" + screen.level.builder->levelPacks[1]->gameObject().name, 1));
  ASSERT_EQ(screen.menu->packCards.size(), content.packs.size());
  const int roads = static_cast<int>(content.packs[0].roads.size());
  struct Case {
    std::vector<const char*> buttons;
    int pack, road;
  };
  const Case cases[] = {
      {{"PreviousRoad"}, 0, roads - 1},
      {{"NextRoad"}, 0, 0},
      {{"NextRoad"}, 0, 1},
      {{"PacksButton", "PackButton2"}, 1, 0},
      {{"NextRoad"}, 1, 1},
      // A locked pack is not entered: the pack choice stays and so does the road.
      {{"PacksButton", "PackButton3", "BackToRoads"}, 1, 1},
      {{"PacksButton", "PackButton1"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons.back());
    const int roadBefore = screen.level.builder->selectedRoad, packBefore = screen.level.builder->selectedPack;
    Press("TimeUp");
    Press("AddButton");
    Press("RoadsButton");
    EXPECT_TRUE(screen.menu->InMenus());
    EXPECT_FALSE(Find("Composer"));
    for (const char* button : c.buttons) Press(button);
    Settle();
    EXPECT_EQ(screen.level.builder->selectedPack, c.pack);
    EXPECT_EQ(screen.level.builder->selectedRoad, c.road);
    EXPECT_EQ(Prefs().GetInt("LastPack"), c.pack);
    EXPECT_EQ(Prefs().GetInt("LastTrack"), c.road);
    const Road* road = screen.level.builder->SelectedRoad();
    ASSERT_TRUE(road);
    EXPECT_EQ(screen.select->levelTitle->text, road->name);
    // The pack choice outlines the selected pack's card alone.
    for (std::size_t i = 0; i < screen.menu->packCards.size(); ++i)
      EXPECT_EQ(screen.menu->packCards[i]->outline.a > 0.0f, static_cast<int>(i) == c.pack) << "card " << i;
    // The road shown is built and framed, and the camera rests at the framing.
    EXPECT_EQ(screen.level.builder->loadedPieces.size(), road->pieces.size());
    EXPECT_LT(glm::distance(screen.runCamera->transform().Position(), screen.level.camera->transform().Position()),
              0.01f);
    Press("PlayRoadButton");
    EXPECT_FALSE(screen.menu->InMenus());
    EXPECT_TRUE(Find("Composer"));
    // A new road starts with an empty program; the same road keeps the one being written.
    const bool changed = c.pack != packBefore || c.road != roadBefore;
    EXPECT_EQ(screen.runner->carCode.empty(), changed);
  }
}

TEST_F(GameWindow, LevelSelectionShowsRecordsAndGoalsColouredByTheirAwards) {
  ASSERT_TRUE(Prefs().SetFloat("First DriveTime", 7.12f));
  ASSERT_TRUE(Prefs().SetInt("First DriveCommands", 3));
  ASSERT_TRUE(Prefs().SetInt("First DriveComplete", 1));
  ASSERT_TRUE(Prefs().SetInt("First DrivecommandAward", 1));
  // Commands stored without a time is no record: the second road shows none.
  ASSERT_TRUE(Prefs().SetInt("Brake PointCommands", 4));
  Open();
  Press("RoadsButton");
  EXPECT_EQ(Label("LevelTitle")->text, "First Drive");
  EXPECT_EQ(Label("BestTime")->text, "7.12s");
  EXPECT_EQ(Label("LeastCommands")->text, "3");
  const RoadContent& first = content.packs[0].roads[0];
  char goalTime[32];
  std::snprintf(goalTime, sizeof goalTime, "%.2f", static_cast<double>(first.goalTime));
  EXPECT_EQ(Label("SelectGoal2Line")->text, std::string("Beat a time of <color=#FFD038>") + goalTime + "s</color>");
  EXPECT_NE(Label("SelectGoal3Line")->text.find("<color=#FFD038>"), std::string::npos);
  const glm::vec4 white(1.0f);
  struct Case {
    const char* line;
    const char* icon;
    bool earned;
  };
  const Case cases[] = {{"SelectGoal1Line", "SelectGoal1Icon", true},
                        {"SelectGoal2Line", "SelectGoal2Icon", false},
                        {"SelectGoal3Line", "SelectGoal3Icon", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Label(c.line)->color, c.earned ? white : screen.select->noAwardTextColor);
    EXPECT_EQ(Find(c.icon)->GetComponent<UiImage>()->color,
              c.earned ? screen.select->awardColor : screen.select->noAwardColor);
  }
  EXPECT_NE(screen.select->awardColor, screen.select->noAwardColor);
  // The next road builds up to the sound of the scanner, and has no records yet.
  AudioSource* scanSound = screen.level.scanner->soundSource.Get();
  ASSERT_TRUE(scanSound);
  ASSERT_TRUE(scanSound->clip);
  Settle();
  EXPECT_FALSE(scanSound->IsPlaying());
  Press("NextRoad");
  ASSERT_TRUE(driver.RunUntil([&] { return scanSound->IsPlaying(); }, 60));
  EXPECT_EQ(scanSound->Pitch(), screen.level.scanner->lastPitch);
  EXPECT_GE(scanSound->Pitch(), screen.level.scanner->minPitch);
  EXPECT_LE(scanSound->Pitch(), screen.level.scanner->maxPitch);
  EXPECT_EQ(Label("LevelTitle")->text, "Brake Point");
  EXPECT_EQ(Label("BestTime")->text, "-");
  EXPECT_EQ(Label("LeastCommands")->text, "-");
  for (const char* icon : {"SelectGoal1Icon", "SelectGoal2Icon", "SelectGoal3Icon"})
    EXPECT_EQ(Find(icon)->GetComponent<UiImage>()->color, screen.select->noAwardColor) << icon;
}

TEST_F(GameWindow, LockedPackShowsItsRequirementAndOpensOnceWhenAwardsReachIt) {
  const int needed = Shipped().packs.at(1).awardRequirement;
  ASSERT_GT(needed, 0);
  ASSERT_TRUE(Prefs().SetInt("Awards", needed - 1));
  Open();
  Press("RoadsButton");
  Press("PacksButton");
  const std::string name = screen.level.builder->levelPacks[1]->gameObject().name;
  GameObject* pack2 = Find("PackButton2");
  ASSERT_TRUE(pack2);
  const LevelPackLock* lock = pack2->GetComponent<LevelPackLock>();
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->lockMask->ActiveInHierarchy());
  EXPECT_EQ(lock->unlockAwards->text, std::to_string(needed - 1) + "/" + std::to_string(needed));
  EXPECT_FALSE(lock->packAwards->ActiveSelf());
  // Its button takes no click: the pack choice stays, on the first pack.
  Press("PackButton2");
  driver.RunFrames(30);
  EXPECT_TRUE(Find("PackChoice"));
  EXPECT_EQ(screen.level.builder->selectedPack, 0);

  // One more award: the next time the packs show, the padlock shakes with its rattle and the
  // cover slides away.
  Press("BackToRoads");
  ASSERT_TRUE(Prefs().SetInt("Awards", needed));
  Press("PacksButton");
  const AudioSource* rattle = pack2->GetComponent<AudioSource>();
  ASSERT_TRUE(rattle);
  EXPECT_EQ(Prefs().GetInt("ShownUnlock" + name), 1);
  EXPECT_TRUE(lock->lockMask->ActiveSelf());
  EXPECT_FALSE(pack2->GetComponent<Button>()->interactable);
  EXPECT_FALSE(rattle->IsPlaying());
  ASSERT_TRUE(driver.RunUntil([&] { return lock->shake; }, 60));
  driver.RunFrames(1);
  EXPECT_TRUE(rattle->IsPlaying());
  const float maskHeight = lock->lockMask->transform().Position().y;
  ASSERT_TRUE(driver.RunUntil([&] { return !lock->lockMask->ActiveSelf(); }, 240));
  EXPECT_GT(lock->lockMask->transform().Position().y, maskHeight + 50.0f);
  EXPECT_TRUE(lock->unlockedImage->ActiveSelf());
  EXPECT_TRUE(lock->packAwards->ActiveInHierarchy());
  EXPECT_EQ(lock->awards->text, "0/" + std::to_string(3 * content.packs[1].roads.size()));
  Press("PackButton2");
  Settle();
  EXPECT_EQ(screen.level.builder->selectedPack, 1);
  EXPECT_TRUE(Find("LevelSelectPanel"));

  // Shown open at once from then on.
  Press("PacksButton");
  EXPECT_FALSE(lock->lockMask->ActiveSelf());
  EXPECT_TRUE(pack2->GetComponent<Button>()->interactable);
  driver.RunFrames(90);
  EXPECT_FALSE(lock->shake);
  EXPECT_FALSE(rattle->IsPlaying());
}

TEST_F(GameWindow, FirstSolveRevealsThreeAwardsHalfASecondApartWithRisingDings) {
  Open();
  ComposeFirstRoadSolution();
  Press("playButton");
  ASSERT_TRUE(driver.RunUntil([this] { return Find("ResultScreen") != nullptr; }, 3000));
  GameTracker& tracker = *screen.tracker;
  AudioSource* ding = tracker.completeSound.Get();
  ASSERT_TRUE(ding && ding->clip);
  ASSERT_TRUE(tracker.winClip);
  const UiImage* icons[] = {tracker.award1.Get(), tracker.award2.Get(), tracker.award3.Get()};
  const Text* lines[] = {tracker.completeGoal.Get(), tracker.timeGoal.Get(), tracker.commandGoal.Get()};
  // Frame by frame: when each icon lights, and the pitch its ding rang at.
  float lit[3] = {-1, -1, -1};
  float pitchAtLight[3] = {0, 0, 0};
  bool glowSeen[3] = {false, false, false};
  bool nextShownEarly = false;
  const float start = Time::GameTime();
  for (int frame = 0; frame < 300 && !tracker.awardStepDone; ++frame) {
    driver.RunFrames(1);
    if (!tracker.awardStepDone && Find("nextButton")) nextShownEarly = true;
    for (int i = 0; i < 3; ++i) {
      // The glow over the icon is shown while its pulse runs.
      if (Find(("AwardGlow" + std::to_string(i + 1)).c_str())) glowSeen[i] = true;
      if (lit[i] < 0 && icons[i]->color == screen.select->awardColor) {
        lit[i] = Time::GameTime() - start;
        pitchAtLight[i] = ding->Pitch();
        EXPECT_TRUE(ding->IsPlaying()) << i;
        EXPECT_LT(ding->PlaybackTime(), 0.05) << i;
        EXPECT_EQ(lines[i]->color, glm::vec4(1.0f)) << i;
        // Only this award and the ones before it are lit.
        for (int later = i + 1; later < 3; ++later) EXPECT_NE(icons[later]->color, screen.select->awardColor);
      }
    }
  }
  ASSERT_TRUE(tracker.awardStepDone);
  EXPECT_FALSE(nextShownEarly);
  EXPECT_TRUE(Find("nextButton"));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(lit[i], 0.0f);
    EXPECT_TRUE(glowSeen[i]);
  }
  // Half a second apart (within a frame), each ding higher than the last.
  EXPECT_NEAR(lit[1] - lit[0], GameTracker::kRevealPause, 1.5f / 60.0f);
  EXPECT_NEAR(lit[2] - lit[1], GameTracker::kRevealPause, 1.5f / 60.0f);
  EXPECT_FLOAT_EQ(pitchAtLight[0], 1.0f);
  EXPECT_FLOAT_EQ(pitchAtLight[1], 1.0f + GameTracker::kRevealPitchStep);
  EXPECT_FLOAT_EQ(pitchAtLight[2], 1.0f + 2.0f * GameTracker::kRevealPitchStep);
  // The level selection's twins are lit too: back in the menus the road shows all three, and
  // the award total announces its growth.
  Press("ResultRoadsButton");
  ASSERT_TRUE(driver.RunUntil([this] { return screen.menu->InMenus(); }, 120));
  for (const char* icon : {"SelectGoal1Icon", "SelectGoal2Icon", "SelectGoal3Icon"})
    EXPECT_EQ(Find(icon)->GetComponent<UiImage>()->color, screen.select->awardColor) << icon;
  EXPECT_EQ(Label("BestTime")->text, "7.12s");
  EXPECT_EQ(Label("AwardsCount")->text, "0");
  const AudioSource* jingle = Find("AwardsTotal")->GetComponent<AudioSource>();
  EXPECT_FALSE(jingle->IsPlaying());
  ASSERT_TRUE(driver.RunUntil([&] { return jingle->IsPlaying(); }, 90));
  EXPECT_EQ(Label("AwardsCount")->text, "3");
  EXPECT_EQ(Prefs().GetInt("LastAwards"), 3);
  // The editing panels came back in whole before the menus hid them.
  Press("PlayRoadButton");
  driver.RunFrames(2);
  EXPECT_TRUE(Find("playButton"));
  EXPECT_EQ(Find("ProgramPanel")->transform().LocalPosition(), glm::vec3(12, 156, 0));
}

TEST_F(GameWindow, SteppingAwayFromTheResultScreenLeavesItAndRunsAgain) {
  Open();
  ComposeFirstRoadSolution();
  Press("playButton");
  ASSERT_TRUE(driver.RunUntil([this] { return screen.tracker->awardStepDone; }, 3000));
  Press("nextButton");
  Settle();
  EXPECT_EQ(screen.level.builder->selectedRoad, 1);
  // Through the level selection, which shows the new road.
  EXPECT_EQ(screen.select->currentTrack, 1);
  EXPECT_EQ(screen.select->levelTitle->text, content.packs[0].roads[1].name);
  EXPECT_TRUE(screen.runner->Enabled());
  EXPECT_FALSE(Find("ResultScreen"));
  EXPECT_FALSE(screen.runner->currentVehicle);
  // The first road's solutions went with it: the second has none yet.
  EXPECT_FALSE(Find("SolutionsMenu"));
  // The new road plays like the first: a one-command program starts a run.
  Press("AddButton");
  Press("playButton");
  EXPECT_TRUE(driver.RunUntil([this] { return screen.runner->playProgram; }, 300));
}

TEST_F(GameWindow, AwardsReachingAVehicleThresholdAnnounceTheVehicle) {
  // Three awards short of the first award-unlocked vehicle: the first road's three reach it.
  int threshold = 0, vehicle = -1;
  {
    const GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content);
    for (std::size_t i = 0; i < read.content->vehicles.vehicles.size(); ++i) {
      const int needed = read.content->vehicles.vehicles[i].starUnlockAmount;
      if (needed > 0 && (vehicle < 0 || needed < threshold)) threshold = needed, vehicle = static_cast<int>(i);
    }
    ASSERT_GE(vehicle, 0);
  }
  ASSERT_TRUE(Prefs().SetInt("Awards", threshold - 3));
  Open();
  ComposeFirstRoadSolution();
  Press("playButton");
  ASSERT_TRUE(driver.RunUntil([this] { return screen.tracker->awardStepDone; }, 3000));
  driver.RunFrames(30);
  EXPECT_TRUE(Find("UnlockDisplay"));
  EXPECT_EQ(Label("UnlockText")->text,
            "New car unlocked: " + content.vehicles.vehicles[static_cast<std::size_t>(vehicle)].name);
  Press("UnlockOkButton");
  driver.RunFrames(30);
  EXPECT_FALSE(Find("UnlockDisplay"));
  EXPECT_TRUE(Find("ResultScreen"));
}

// A new graphics preset builds the road on show again with it: the same road, the same view,
// the program being written untouched. A road that a run is using belongs to the run.
TEST_F(GameWindow, ANewGraphicsPresetBuildsTheShownRoadAgainInPlace) {
  Open();
  ComposeFirstRoadSolution();
  TrackBuilder* builder = screen.level.builder;
  const Handle<GameObject> before = builder->trackParent;
  ASSERT_TRUE(before);
  const int pack = builder->selectedPack, road = builder->selectedRoad;
  const std::size_t pieces = builder->loadedPieces.size();
  // The options panel's graphics button steps the preset.
  OptionsMenu* options = nullptr;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects())
    if (GameObject* o = slot.object.get(); o && !options) options = o->GetComponent<OptionsMenu>();
  ASSERT_TRUE(options);
  driver.RunFrames(60);
  const glm::vec3 view = screen.level.camera->transform().Position();
  const std::string preset = QualitySettings::Current().name;
  options->ToggleGraphics(1);
  Settle();
  EXPECT_NE(QualitySettings::Current().name, preset);
  EXPECT_FALSE(before.Get()) << "the road built with the old preset is still there";
  const GameObject* after = builder->trackParent.Get();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->GetScene(), builder->gameObject().GetScene());
  EXPECT_TRUE(after->ActiveSelf());
  EXPECT_EQ(builder->loadedPieces.size(), pieces);
  EXPECT_EQ(builder->selectedPack, pack);
  EXPECT_EQ(builder->selectedRoad, road);
  EXPECT_LT(glm::distance(screen.level.camera->transform().Position(), view), 0.05f);
  EXPECT_EQ(ProgramText(), "0,1,6,0:2,1,2.5,3:");

  // Mid-run the road the car drives on stays where it is, and the run goes on.
  Press("playButton");
  ASSERT_TRUE(driver.RunUntil([this] { return screen.runner->playProgram; }, 600));
  const Handle<GameObject> running = builder->trackParent;
  options->ToggleGraphics(1);
  driver.RunFrames(30);
  EXPECT_TRUE(running.Get());
  EXPECT_EQ(builder->trackParent.Get(), running.Get());
  EXPECT_TRUE(screen.runner->playProgram);
}

TEST_F(GameWindow, AddingPanelComesBackAfterAFailedRun) {
  Open();
  // Braking from a standstill never moves the car: the run fails for standing still.
  Press("TypeBrake");
  Press("AddButton");
  Press("playButton");
  EXPECT_FALSE(Find("AddPanel"));
  ASSERT_TRUE(driver.RunUntil([this] { return screen.tracker->failed; }, 1200));
  EXPECT_TRUE(Find("FailedMessage"));
  EXPECT_FALSE(Label("FailedReason")->text.empty());
  ASSERT_TRUE(driver.RunUntil([this] { return !screen.runner->playProgram; }, 600));
  driver.RunFrames(2);
  EXPECT_TRUE(Find("AddPanel"));
  EXPECT_TRUE(Find("playButton"));
  EXPECT_FALSE(Find("EditPanel"));
}

TEST_F(GameWindow, EditingACommandSwapsThePanelsUntilItIsSaved) {
  Open();
  Press("AddButton");
  ASSERT_EQ(screen.runner->programList.size(), 1u);
  // Tapping the command line opens it in the editing panel.
  GameObject* line = screen.runner->programList[0].Get();
  line->name = "FirstLine";
  Press("FirstLine");
  EXPECT_TRUE(screen.runner->editExisting);
  EXPECT_TRUE(Find("EditPanel"));
  EXPECT_FALSE(Find("AddPanel"));
  Press("TypeLeft");
  Press("ConfirmButton");
  EXPECT_FALSE(screen.runner->editExisting);
  EXPECT_EQ(screen.runner->carCode[0].programType, 2);
  EXPECT_TRUE(Find("AddPanel"));
  EXPECT_FALSE(Find("EditPanel"));
}

TEST_F(GameWindow, SolutionOfAnotherCarAsksBeforeItLoads) {
  ASSERT_TRUE(Prefs().SetString("First DriveSolutions", "Bolt;2;7.05;0,1,5.5,0:2,1,2.5,3:"));
  Open();
  ASSERT_TRUE(Find("SolutionsMenu"));
  Press("SolutionTile");
  EXPECT_TRUE(Find("SolutionWarning"));
  EXPECT_TRUE(screen.runner->carCode.empty());
  Press("CancelLoadButton");
  EXPECT_FALSE(Find("SolutionWarning"));
  EXPECT_TRUE(screen.runner->carCode.empty());
  Press("SolutionTile");
  Press("LoadAnywayButton");
  EXPECT_FALSE(Find("SolutionWarning"));
  EXPECT_EQ(ProgramText(), "0,1,5.5,0:2,1,2.5,3:");
}

TEST_F(GameWindow, EmptyProgramWarningGoesAwayByItself) {
  Open();
  Press("playButton");
  EXPECT_TRUE(Find("EmptyProgramWarning"));
  EXPECT_FALSE(screen.runner->startingGame);
  driver.RunFrames(200);
  EXPECT_FALSE(Find("EmptyProgramWarning"));
}

TEST_F(GameWindow, TimeSliderDragSetsTheCommandTime) {
  Open();
  // The slider carries time × maxTime over its whole width: three quarters of the way is 7.5 s
  // when the range starts at a tenth of its end.
  const std::vector<screens::WidgetBox> boxes = screens::LayOut(*screen.canvas);
  const auto slider = std::find_if(boxes.begin(), boxes.end(), [](const screens::WidgetBox& b) {
    return b.object->name == "TimeSlider" && b.object->transform().Parent()->gameObject().name == "AddPanel";
  });
  ASSERT_NE(slider, boxes.end());
  const Slider& s = *slider->object->GetComponent<Slider>();
  const glm::vec2 start(slider->rect.min.x + 1.0f, slider->rect.Center().y);
  const float wantedValue = 75.0f;
  const float f = (wantedValue - s.MinValue()) / (s.MaxValue() - s.MinValue());
  input->PointerDown(start);
  input->PointerMove({slider->rect.min.x + slider->rect.Size().x * f, start.y});
  input->PointerUp({slider->rect.min.x + slider->rect.Size().x * f, start.y});
  EXPECT_FLOAT_EQ(screen.runner->newProgram.time, 7.5f);
  EXPECT_EQ(Label("TimeText")->text, "7.5s");
}

// --- Layout and pointer routing ------------------------------------------------------------

class Widgets : public ::testing::Test {
 protected:
  Widgets() {
    canvasObject = Element("Canvas", nullptr, {0, 0}, {1280, 720});
    canvas = canvasObject->GetComponent<RectTransform>();
  }
  GameObject* Element(const char* name, GameObject* parent, glm::vec2 at, glm::vec2 size) {
    GameObject* o = GameObject::Create(name, parent ? &parent->transform() : nullptr);
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->pivot = {0, 0};
    rect->sizeDelta = size;
    o->transform().SetLocalPosition({at, 0});
    return o;
  }
  Button* ButtonAt(const char* name, GameObject* parent, glm::vec2 at, glm::vec2 size, int* clicks) {
    GameObject* o = Element(name, parent, at, size);
    o->AddComponent<UiImage>();
    Button* b = o->AddComponent<Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  Engine engine;
  GameObject* canvasObject;
  RectTransform* canvas;
};

TEST_F(Widgets, LayOutPlacesChildrenFromTheirParentsAndSkipsHiddenOnes) {
  GameObject* panel = Element("Panel", canvasObject, {100, 50}, {400, 300});
  GameObject* inner = Element("Inner", panel, {10, 20}, {50, 40});
  RectTransform* centred = Element("Centred", panel, {200, 150}, {100, 60})->GetComponent<RectTransform>();
  centred->pivot = {0.5f, 0.5f};
  GameObject* hidden = Element("Hidden", panel, {0, 0}, {10, 10});
  Element("UnderHidden", hidden, {0, 0}, {10, 10});
  hidden->SetActive(false);
  const std::vector<screens::WidgetBox> boxes = screens::LayOut(*canvas);
  std::vector<std::string> names;
  for (const screens::WidgetBox& b : boxes) names.push_back(b.object->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "Panel", "Inner", "Centred"}));
  EXPECT_EQ(boxes[2].rect.min, glm::vec2(110, 70));
  EXPECT_EQ(boxes[2].rect.max, glm::vec2(160, 110));
  EXPECT_EQ(boxes[3].rect.min, glm::vec2(250, 170));
  EXPECT_EQ(boxes[3].rect.max, glm::vec2(350, 230));
  static_cast<void>(inner);
}

TEST_F(Widgets, ScrollViewsAndClippingCardsShowWhatTheyHoldOnlyInsideThemselves) {
  for (const bool scroll : {true, false}) {
    SCOPED_TRACE(scroll ? "scroll view" : "clipping card");
    GameObject* view = Element("View", canvasObject, {0, 0}, {200, 100});
    if (scroll) {
      view->AddComponent<ScrollRect>();
    } else {
      view->AddComponent<screens::ClipChildren>();
    }
    int clicks = 0;
    Button* below = ButtonAt("Below", view, {0, -30}, {200, 60}, &clicks);
    const std::vector<screens::WidgetBox> boxes = screens::LayOut(*canvas);
    const screens::WidgetBox& box = boxes.back();
    EXPECT_EQ(box.clip.min, glm::vec2(0, 0));
    EXPECT_EQ(box.clip.max, glm::vec2(200, 100));
    // Only its part inside the window reaches the pointer.
    EXPECT_EQ(screens::TargetAt(boxes, {100, 10}).button, below);
    EXPECT_EQ(screens::TargetAt(boxes, {100, -20}).button, nullptr);
    view->SetActive(false);
  }
}

TEST_F(Widgets, ScaledElementsGrowAboutTheirPivotAndTakeTheirChildrenAlong) {
  struct Case {
    glm::vec2 pivot;
    float scale;
    glm::vec2 min, max;
  };
  // A 100 x 60 element placed at (200, 150) in a panel at (100, 50).
  const Case cases[] = {{{0.5f, 0.5f}, 1.0f, {250, 170}, {350, 230}},
                        {{0.5f, 0.5f}, 1.5f, {225, 155}, {375, 245}},
                        {{0.0f, 0.0f}, 2.0f, {300, 200}, {500, 320}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    GameObject* panel = Element("Panel", canvasObject, {100, 50}, {400, 300});
    GameObject* grown = Element("Grown", panel, {200, 150}, {100, 60});
    grown->GetComponent<RectTransform>()->pivot = c.pivot;
    grown->transform().SetLocalScale(glm::vec3(c.scale));
    // A child 10 units right of the pivot moves out with the scale.
    Element("Child", grown, {10, 0}, {4, 4});
    const std::vector<screens::WidgetBox> boxes = screens::LayOut(*canvas);
    ASSERT_GE(boxes.size(), 2u);
    const screens::WidgetBox& box = boxes[boxes.size() - 2];
    const screens::WidgetBox& child = boxes.back();
    EXPECT_EQ(box.object, grown);
    EXPECT_EQ(box.rect.min, c.min);
    EXPECT_EQ(box.rect.max, c.max);
    EXPECT_EQ(box.scale, glm::vec2(c.scale));
    EXPECT_EQ(child.rect.min, glm::vec2(300 + 10 * c.scale, 200));
    EXPECT_EQ(child.rect.Size(), glm::vec2(4 * c.scale));
    panel->SetActive(false);
  }
}

TEST_F(Widgets, TopmostCatcherDecidesWhichButtonThePointerReaches) {
  int clicks = 0;
  Button* under = ButtonAt("Under", canvasObject, {100, 100}, {200, 100}, &clicks);
  // A button's own icon and label hand the pointer to it.
  GameObject* icon = Element("Icon", &under->gameObject(), {10, 10}, {40, 40});
  icon->AddComponent<UiImage>()->sprite = "icon_play";
  Element("Caption", &under->gameObject(), {0, 0}, {200, 100})->AddComponent<Text>()->text = "Go";
  // A panel drawn over part of it blocks it there; an invisible one does not.
  Element("Cover", canvasObject, {250, 100}, {100, 100})->AddComponent<UiImage>();
  Element("Glass", canvasObject, {100, 150}, {60, 50})->AddComponent<UiImage>()->color.a = 0.0f;
  const std::vector<screens::WidgetBox> boxes = screens::LayOut(*canvas);
  struct Case {
    glm::vec2 point;
    bool reaches;
  };
  const Case cases[] = {{{120, 120}, true}, {{200, 150}, true}, {{270, 150}, false},
                        {{110, 160}, true}, {{90, 150}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(screens::TargetAt(boxes, c.point).button == under, c.reaches);
  }
}

TEST_F(Widgets, PressFindsAButtonByNameOrElseByItsShownCaption) {
  int play = 0, quit = 0, covered = 0;
  Button* playButton = ButtonAt("PlayAction", canvasObject, {0, 0}, {100, 50}, &play);
  Element("PlayCaption", &playButton->gameObject(), {0, 0}, {100, 50})->AddComponent<Text>()->text = "Play <color=#FFD038>now</color>";
  Button* quitButton = ButtonAt("QuitAction", canvasObject, {200, 0}, {100, 50}, &quit);
  Element("QuitCaption", &quitButton->gameObject(), {0, 0}, {100, 50})->AddComponent<Text>()->text = "Quit";
  // A caption under another element's cover cannot be pressed.
  Button* under = ButtonAt("Under", canvasObject, {400, 0}, {100, 50}, &covered);
  Element("UnderCaption", &under->gameObject(), {0, 0}, {100, 50})->AddComponent<Text>()->text = "Hidden";
  Element("Cover", canvasObject, {390, 0}, {120, 60})->AddComponent<UiImage>();
  // A label that is no button's caption is not pressed for one.
  Element("Loose", canvasObject, {600, 0}, {100, 50})->AddComponent<Text>()->text = "Quit";
  WidgetInput input(*canvas);
  EXPECT_TRUE(input.ClickShown("Play now"));
  EXPECT_TRUE(input.ClickShown("QuitAction"));
  EXPECT_TRUE(input.ClickShown("Quit"));
  EXPECT_FALSE(input.ClickShown("Hidden"));
  EXPECT_FALSE(input.ClickShown("Play"));
  EXPECT_EQ(play, 1);
  EXPECT_EQ(quit, 2);
  EXPECT_EQ(covered, 0);
}

TEST_F(Widgets, PressOnATextFieldGivesItTheKeyboardAndAPressElsewhereTakesItBack) {
  GameObject* o = Element("RaceName", canvasObject, {100, 100}, {300, 40});
  o->AddComponent<UiImage>();
  TextInput* field = o->AddComponent<TextInput>();
  field->SetValue("Sunday");
  int clicks = 0;
  ButtonAt("Go", canvasObject, {500, 100}, {100, 40}, &clicks);
  WidgetInput input(*canvas);
  EXPECT_FALSE(input.FocusedField());
  input.PointerDown({150, 120});
  input.PointerUp({150, 120});
  EXPECT_EQ(input.FocusedField(), field);
  EXPECT_TRUE(field->Focused());
  // The dump lists the field with its value, where the window shows it (half size here).
  screens::CanvasView view;
  view.windowSize = {640, 360};
  const std::vector<screens::ShownWidget> shown = screens::ShownWidgets(*canvas, view);
  const auto named = std::find_if(shown.begin(), shown.end(), [](const auto& w) { return w.name == "RaceName"; });
  ASSERT_NE(named, shown.end());
  EXPECT_EQ(named->text, "Sunday");
  EXPECT_TRUE(named->interactable);
  EXPECT_EQ(named->rect, glm::vec4(50, 360 - 70, 150, 20));
  input.PointerDown({550, 120});
  input.PointerUp({550, 120});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(input.FocusedField());
  EXPECT_FALSE(field->Focused());
}

TEST_F(Widgets, ClickNeedsPressAndReleaseOnTheSameShownButton) {
  int clicksA = 0, clicksB = 0;
  ButtonAt("A", canvasObject, {0, 0}, {100, 100}, &clicksA);
  Button* b = ButtonAt("B", canvasObject, {200, 0}, {100, 100}, &clicksB);
  WidgetInput input(*canvas);
  input.PointerDown({50, 50});
  input.PointerUp({50, 60});
  EXPECT_EQ(clicksA, 1);
  // Dragged off before release: no click anywhere.
  input.PointerDown({50, 50});
  input.PointerUp({250, 50});
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(clicksB, 0);
  EXPECT_TRUE(input.ClickNamed("B"));
  EXPECT_EQ(clicksB, 1);
  b->gameObject().SetActive(false);
  EXPECT_FALSE(input.ClickNamed("B"));
  EXPECT_FALSE(input.ClickNamed("Nowhere"));
  EXPECT_EQ(clicksB, 1);
}

TEST_F(Widgets, WheelScrollsOnlyWhatDoesNotFit) {
  GameObject* view = Element("View", canvasObject, {0, 0}, {200, 100});
  ScrollRect* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = GameObject::Create("Content", &view->transform());
  RectTransform* rect = content->AddComponent<RectTransform>();
  rect->anchorMin = rect->anchorMax = {0, 1};
  rect->pivot = {0, 1};
  rect->sizeDelta = {200, 400};
  scroll->content = rect;
  WidgetInput input(*canvas);
  // 300 units do not fit; one turn down moves 60 of them.
  input.Wheel({50, 50}, -1.0f);
  EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1.0f - 60.0f / 300.0f);
  input.Wheel({50, 50}, 10.0f);
  EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1.0f);
  input.Wheel({500, 500}, -1.0f);  // not over the view
  EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1.0f);
  rect->sizeDelta = {200, 80};
  input.Wheel({50, 50}, -1.0f);
  EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1.0f);
}

TEST_F(Widgets, HoldersKeepTheirCornerOrFillAsTheCanvasGrows) {
  struct Case {
    glm::vec2 anchor;
    glm::vec2 at;
  };
  // On a canvas grown from 1280 x 720 to 1600 x 900, a 1280 x 720 holder moves by its anchor's
  // share of the 320 x 180 gained.
  const Case cases[] = {{{0, 0}, {0, 0}}, {{1, 1}, {320, 180}}, {{0.5f, 0}, {160, 0}}, {{0, 1}, {0, 180}}};
  canvas->sizeDelta = {1600, 900};
  for (const Case& c : cases) {
    GameObject* holder = Element("Holder", canvasObject, {5, 5}, {1280, 720});
    screens::CanvasHolder* pin = holder->AddComponent<screens::CanvasHolder>();
    pin->anchor = c.anchor;
    pin->Place();
    EXPECT_EQ(glm::vec2(holder->transform().LocalPosition()), c.at) << c.anchor.x << "," << c.anchor.y;
  }
  GameObject* filling = Element("Filling", canvasObject, {5, 5}, {1280, 720});
  screens::CanvasHolder* fill = filling->AddComponent<screens::CanvasHolder>();
  fill->fill = true;
  fill->Place();
  EXPECT_EQ(filling->GetComponent<RectTransform>()->Size(), glm::vec2(1600, 900));
  EXPECT_EQ(glm::vec2(filling->transform().LocalPosition()), glm::vec2(0, 0));
}

TEST(CanvasSize, GrowsAlongTheWindowsLongerSide) {
  struct Case {
    glm::vec2 window, canvas;
  };
  const Case cases[] = {{{1280, 720}, {1280, 720}}, {{1920, 1080}, {1280, 720}}, {{1600, 600}, {1920, 720}},
                        {{1280, 1024}, {1280, 1024}}, {{640, 960}, {1280, 1920}}, {{0, 0}, {1280, 720}}};
  for (const Case& c : cases) {
    const glm::vec2 size = screens::CanvasSizeFor({1280, 720}, c.window);
    EXPECT_NEAR(size.x, c.canvas.x, 1e-3f) << c.window.x << "x" << c.window.y;
    EXPECT_NEAR(size.y, c.canvas.y, 1e-3f) << c.window.x << "x" << c.window.y;
  }
}

TEST(CanvasView, FitsTheCanvasInsideAnyWindowAndMapsBothWays) {
  struct Case {
    glm::vec2 window;
    float scale;
    glm::vec2 offset;
  };
  const Case cases[] = {{{1280, 720}, 1.0f, {0, 0}}, {{640, 360}, 0.5f, {0, 0}},
                        {{1280, 1024}, 1.0f, {0, 152}}, {{2560, 720}, 1.0f, {640, 0}}};
  for (const Case& c : cases) {
    screens::CanvasView view;
    view.windowSize = c.window;
    EXPECT_FLOAT_EQ(view.Scale(), c.scale);
    EXPECT_EQ(view.Offset(), c.offset);
    // The canvas's top-left corner is the first pixel of its area; canvas y runs upwards.
    EXPECT_EQ(view.ToPixel({0, 720}), c.offset);
    const glm::vec2 p = view.ToCanvas(view.ToPixel({300, 200}));
    EXPECT_NEAR(p.x, 300.0f, 1e-3f);
    EXPECT_NEAR(p.y, 200.0f, 1e-3f);
  }
}

TEST(Markup, ColourTagsSplitTextIntoRuns) {
  const glm::vec4 base(1, 1, 1, 0.5f);
  const glm::vec4 gold(1.0f, 208.0f / 255.0f, 56.0f / 255.0f, 0.5f);
  const std::vector<screens::TextRun> runs = screens::ParseMarkup("Beat a time of <color=#FFD038>12.00s</color>!", base);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Beat a time of ");
  EXPECT_EQ(runs[0].color, base);
  EXPECT_EQ(runs[1].text, "12.00s");
  EXPECT_EQ(runs[1].color, gold);
  EXPECT_EQ(runs[2].text, "!");
  EXPECT_EQ(runs[2].color, base);
  // What is not a well-formed tag is text; a stray closing tag too.
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {{"<color=#FFD03>x", "<color=#FFD03>x"}, {"<color=#GG0000>x", "<color=#GG0000>x"},
                        {"a</color>b", "a</color>b"}, {"<color=#00ff00>x", "x"}, {"", ""}};
  for (const Case& c : cases) {
    std::string shown;
    for (const screens::TextRun& run : screens::ParseMarkup(c.text, base)) shown += run.text;
    EXPECT_EQ(shown, c.shown) << c.text;
  }
  // Nested colours come back to the outer one.
  const std::vector<screens::TextRun> nested = screens::ParseMarkup("<color=#FF0000>a<color=#0000FF>b</color>c</color>", base);
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_EQ(nested[0].color, nested[2].color);
  EXPECT_EQ(nested[1].color, glm::vec4(0, 0, 1, 0.5f));
}

// --- The input script ---------------------------------------------------------------------------

TEST(Script, ReadsEveryEventInFrameOrder) {
  const app::ScriptRead read = app::ParseScript(
      "# a comment\n"
      "30 press playButton   # trailing comment\n"
      "\n"
      "10 click 100.5 200\n"
      "30 shot out.png\n"
      "20 wheel 5 6 -2\n"
      "40 key Shift+N\n"
      "50 press   Play  this road\n"
      "60 key F11\n"
      "60 dump screen.json\n"
      "70 type typedProgram Forward 2,  Left 1\n");
  ASSERT_TRUE(read.Ok()) << read.error;
  ASSERT_EQ(read.events.size(), 9u);
  using Kind = app::ScriptEvent::Kind;
  EXPECT_EQ(read.events[0].kind, Kind::Click);
  EXPECT_EQ(read.events[0].pixel, glm::vec2(100.5f, 200));
  EXPECT_EQ(read.events[1].kind, Kind::Wheel);
  EXPECT_FLOAT_EQ(read.events[1].turns, -2.0f);
  // Same frame: file order.
  EXPECT_EQ(read.events[2].kind, Kind::Press);
  EXPECT_EQ(read.events[2].text, "playButton");
  EXPECT_EQ(read.events[3].kind, Kind::Shot);
  EXPECT_EQ(read.events[4].key, app::KeyAction::NextPack);
  // A caption with spaces is the rest of the line.
  EXPECT_EQ(read.events[5].text, "Play this road");
  EXPECT_EQ(read.events[5].line, 8);
  // Any other key by its SDL name, as the keyboard sends it.
  EXPECT_EQ(read.events[6].kind, Kind::Key);
  EXPECT_FALSE(read.events[6].key);
  EXPECT_EQ(read.events[6].keyCode, SDLK_F11);
  EXPECT_EQ(read.events[7].kind, Kind::Dump);
  EXPECT_EQ(read.events[7].text, "screen.json");
  // The field's name, then the rest of the line as typed text.
  EXPECT_EQ(read.events[8].kind, Kind::Type);
  EXPECT_EQ(read.events[8].field, "typedProgram");
  EXPECT_EQ(read.events[8].text, "Forward 2, Left 1");
  EXPECT_EQ(app::LastScriptFrame(read.events), 70);
}

TEST(Script, NamesTheLineThatIsWrong) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"0 shot a.png", "line 1: \"0\" is not a frame"},
      {"5 press A\nx click 1 2", "line 2: \"x\" is not a frame"},
      {"5", "line 1: the event is missing"},
      {"5 jump", "line 1: unknown event \"jump\""},
      {"5 click 1", "line 1: click takes 2 values"},
      {"5 click 1 y", "line 1: click needs pixel numbers"},
      {"5 wheel 1 2 up", "line 1: wheel needs a number of turns"},
      {"5 key Qq", "line 1: unknown key \"Qq\""},
      {"5 shot a.png b.png", "line 1: shot takes 1 value"},
      {"5 dump", "line 1: dump takes 1 value"},
      {"5 press", "line 1: press takes a button's name or caption"},
      {"5 type typedProgram", "line 1: type takes a text field's name and the text"},
  };
  for (const Case& c : cases) {
    const app::ScriptRead read = app::ParseScript(c.text);
    EXPECT_FALSE(read.Ok()) << c.text;
    EXPECT_TRUE(read.events.empty());
    EXPECT_NE(read.error.find(c.says), std::string::npos) << c.text << " -> " << read.error;
  }
  EXPECT_EQ(app::KeyActionNamed("N"), app::KeyAction::NextRoad);
  EXPECT_EQ(app::KeyActionNamed("P"), app::KeyAction::PreviousRoad);
  EXPECT_EQ(app::KeyActionNamed("Shift+P"), app::KeyAction::PreviousPack);
  EXPECT_EQ(app::KeyActionNamed("Space"), app::KeyAction::PlayOrStop);
  EXPECT_FALSE(app::KeyActionNamed("n"));
}

// --- The executable from the outside ----------------------------------------------------------

class GameExecutable : public test::OutsideRun {
 protected:
  test::Outcome Game(std::vector<std::string> args) {
    args.insert(args.end(), {"--prefs", Path("prefs.sqlite")});
    return Run(VOLTRIX_GAME_PATH, args);
  }
  /// A copy of the shipped content to break.
  std::filesystem::path ContentCopy() {
    const std::filesystem::path copy = folder / "content";
    std::filesystem::copy(ContentFolder(), copy, std::filesystem::copy_options::recursive);
    return copy;
  }
  static void Replace(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::string text = test::ReadAll(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
  }
};

TEST_F(GameExecutable, BrokenContentRefusesToStartNamingFileAndField) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* named;
  };
  const Case cases[] = {
      {"programs.json", "\"maxTime\": 10", "\"maxTime\": \"long\"", "maxTime"},
      {"pieces.json", "\"pitch\": 50", "\"pitch\": 95", "pitch"},
      {"vehicles.json", "{", "[", "vehicles.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(folder / "content");
    const std::filesystem::path content = ContentCopy();
    Replace(content / c.file, c.from, c.to);
    const test::Outcome o = Game({"--content", content.string(), "--frames", "1"});
    // Broken content is a failure, as in voltrix-sim: exit 1, not a bad argument.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(test::Lines(o.err), 1) << o.err;
    EXPECT_EQ(o.err.rfind("voltrix: ", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.file), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    // Nothing was stored: the game never got as far as its store.
    EXPECT_FALSE(std::filesystem::exists(Path("prefs.sqlite")));
  }
}

TEST_F(GameExecutable, BadScriptRefusesToStartNamingItsLine) {
  std::ofstream(Path("script.txt")) << "10 press playButton\n20 dance\n";
  const test::Outcome o = Game({"--script", Path("script.txt")});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(test::Lines(o.err), 1) << o.err;
  EXPECT_NE(o.err.find("line 2"), std::string::npos) << o.err;
  const test::Outcome missing = Game({"--script", Path("none.txt")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
  const test::Outcome folderStore = Run(VOLTRIX_GAME_PATH, {"--prefs", folder.string(), "--frames", "1"});
  EXPECT_EQ(folderStore.exitCode, 2);
  EXPECT_NE(folderStore.err.find("--prefs: " + folder.string() + " is a folder"), std::string::npos) << folderStore.err;
  // A folder is refused as what it is, not played as an empty script.
  const test::Outcome folderScript = Game({"--script", folder.string()});
  EXPECT_EQ(folderScript.exitCode, 2);
  EXPECT_NE(folderScript.err.find("is a folder"), std::string::npos) << folderScript.err;
}

TEST_F(GameExecutable, ScriptedPlayPicturesTheScreensAsShown) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  // From the main menu through the first pack's level selection to the editor, then play
  // pressed with no program: the warning covers the middle of the screen.
  std::ofstream(Path("script.txt")) << "2 press Play\n"
                                    << "3 press PackButton1\n"
                                    << "4 press Play this road\n"
                                    << "6 shot " << Path("editing.png") << "\n"
                                    << "7 press playButton\n"
                                    << "9 shot " << Path("warning.png") << "\n";
  const test::Outcome o = Game({"--script", Path("script.txt"), "--fps", "120", "--quality", "Low"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  Image editing, warning;
  ASSERT_TRUE(ReadPngFile(Path("editing.png"), editing).Ok());
  ASSERT_TRUE(ReadPngFile(Path("warning.png"), warning).Ok());
  ASSERT_EQ(editing.width, 1280);
  ASSERT_EQ(editing.height, 720);
  // The play button's green in the bottom right corner, over the scene.
  const glm::u8vec4 play = editing.At(1130, 600);
  EXPECT_GT(play.g, play.r + 60) << int(play.r) << "," << int(play.g) << "," << int(play.b);
  // The warning's red in the middle, where the road showed before.
  const glm::u8vec4 before = editing.At(460, 360), after = warning.At(460, 360);
  EXPECT_GT(after.r, after.g + 80) << int(after.r) << "," << int(after.g) << "," << int(after.b);
  EXPECT_LT(before.r, before.g);
}

TEST_F(GameExecutable, VehicleAndOptionsChoicesDriveTheRunAndAreKeptForTheNextStart) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  // Two steps on from the starting car (Cruiser, then Bolt, then Pebble, all free), a blue
  // swatch, back; the options a step on each; back; then a road.
  std::ofstream(Path("script.txt")) << "2 press Vehicles\n"
                                    << "4 press NextVehicleButton\n"
                                    << "6 press NextVehicleButton\n"
                                    << "8 press ColourButton4\n"
                                    << "40 dump " << Path("vehicles.json") << "\n"
                                    << "41 press backButton\n"
                                    << "43 press Options\n"
                                    << "45 press GraphicsButton\n"
                                    << "47 press AudioButton\n"
                                    << "49 dump " << Path("options.json") << "\n"
                                    << "50 press backButton\n"
                                    << "52 press Play\n"
                                    << "54 press PackButton1\n"
                                    << "56 press Play this road\n"
                                    << "60 dump " << Path("road.json") << "\n";
  // No --quality: that would store its preset over the options' choice.
  const test::Outcome o = Game({"--script", Path("script.txt"), "--fps", "120"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const std::string vehicles = test::ReadAll(Path("vehicles.json"));
  EXPECT_NE(vehicles.find("\"screen\": \"vehicles\""), std::string::npos) << vehicles;
  EXPECT_NE(vehicles.find("\"text\": \"Pebble\""), std::string::npos) << vehicles;
  const std::string options = test::ReadAll(Path("options.json"));
  EXPECT_NE(options.find("Graphics: Medium"), std::string::npos) << options;
  EXPECT_NE(options.find("Sound: effects only"), std::string::npos) << options;
  EXPECT_NE(test::ReadAll(Path("road.json")).find("playButton"), std::string::npos);
  {
    PreferenceStore store(Path("prefs.sqlite"));
    EXPECT_EQ(store.GetInt("SelectedVehicle"), 5);
    EXPECT_EQ(store.GetInt("VehicleIndex"), 2);
    EXPECT_EQ(store.GetString("CarColor"), "0.15,0.45,0.9");
    EXPECT_EQ(store.GetInt("Graphics"), 1);
    EXPECT_EQ(store.GetInt("Audio"), 1);
  }
  // A run on that store drives the chosen car in the chosen colour.
  const test::Outcome run = Run(VOLTRIX_SIM_PATH, {"run", "--pack", "0", "--road", "0", "--program", "0,1,5.9,0:",
                                                   "--prefs", Path("prefs.sqlite")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"vehicleName\": \"Pebble\", \"carColor\": \"0.15,0.45,0.9\""), std::string::npos)
      << run.out;

  // The next start keeps every choice.
  std::ofstream(Path("again.txt")) << "2 press Vehicles\n"
                                   << "30 dump " << Path("vehicles2.json") << "\n"
                                   << "31 press backButton\n"
                                   << "33 press Options\n"
                                   << "35 dump " << Path("options2.json") << "\n";
  const test::Outcome again = Game({"--script", Path("again.txt"), "--fps", "120"});
  // --quality is kept as the options' choice.
  std::ofstream(Path("asked.txt")) << "2 press Options\n"
                                   << "10 dump " << Path("options3.json") << "\n";
  ASSERT_EQ(Game({"--script", Path("asked.txt"), "--fps", "120", "--quality", "High"}).exitCode, 0);
  EXPECT_NE(test::ReadAll(Path("options3.json")).find("Graphics: High"), std::string::npos);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(test::ReadAll(Path("vehicles2.json")).find("\"text\": \"Pebble\""), std::string::npos);
  const std::string options2 = test::ReadAll(Path("options2.json"));
  EXPECT_NE(options2.find("Graphics: Medium"), std::string::npos) << options2;
  EXPECT_NE(options2.find("Sound: effects only"), std::string::npos) << options2;
}

TEST_F(GameExecutable, ScriptedMenusPictureTheLevelSelectionAndALockedPack) {
  if (!Window::DisplayAvailable())
    GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  std::ofstream(Path("script.txt")) << "2 press Play\n"
                                    << "4 press PackButton1\n"
                                    << "30 shot " << Path("select.png") << "\n"
                                    << "31 press PacksButton\n"
                                    << "40 shot " << Path("packs.png") << "\n";
  const test::Outcome o = Game({"--script", Path("script.txt"), "--fps", "120", "--quality", "Low"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  Image select, packs;
  ASSERT_TRUE(ReadPngFile(Path("select.png"), select).Ok());
  ASSERT_TRUE(ReadPngFile(Path("packs.png"), packs).Ok());
  // The level selection's "Play this road" button, bright green at the panel's foot (the grass
  // behind is a paler green).
  const glm::u8vec4 play = select.At(40, 600);
  EXPECT_GT(play.g, play.r + 100) << int(play.r) << "," << int(play.g) << "," << int(play.b);
  // The second pack lies under its dark cover with a pale padlock; the first is open.
  const glm::u8vec4 cover = packs.At(285, 295), padlock = packs.At(64, 262), open = packs.At(285, 175);
  EXPECT_LT(std::max({cover.r, cover.g, cover.b}), 30) << int(cover.r) << "," << int(cover.g) << "," << int(cover.b);
  EXPECT_GT(std::min({padlock.r, padlock.g, padlock.b}), 140)
      << int(padlock.r) << "," << int(padlock.g) << "," << int(padlock.b);
  EXPECT_GT(open.b, cover.b + 25) << int(open.r) << "," << int(open.g) << "," << int(open.b);
}

}  // namespace
}  // namespace voltrix

namespace voltrix {
namespace {

// --- The level camera's framing of every shipped road --------------------------------------

// The road's tiles (the points the framing camera measures) as the level camera projects them.
TEST(LevelFraming, EveryRoadIsFramedWholeAndLargeBesideThePanels) {
  Log::SetStderr(false);
  ScratchStore store{"framing"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  Physics::Install(engine);
  SceneManager::Register("Level", [](Scene&) {});
  SceneManager::LoadMain("Level");
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  Time::SetFixedDeltaTime(read.content->programs.fixedStep);
  // The picture the game is played at.
  Screen::SetSize(1280, 720);
  LevelScreen screen = ComposeLevelScreen(*read.content);
  TrackBuilder* builder = screen.builder;
  builder->simpleLoad = true;
  builder->gameObject().SetActive(true);
  HeadlessDriver driver(engine, 60.0f);
  driver.RunFrames(1);
  builder->simpleLoad = false;
  const Camera& cam = *screen.camera->thisCam;
  for (std::size_t p = 0; p < read.content->packs.size() && p < 3; ++p) {
    for (std::size_t r = 0; r < read.content->packs[p].roads.size(); ++r) {
      SCOPED_TRACE(read.content->packs[p].roads[r].name);
      builder->selectedPack = static_cast<int>(p);
      builder->selectedRoad = static_cast<int>(r);
      builder->BuildRoad(SceneManager::Main(), false);
      ASSERT_TRUE(driver.RunUntil([&] { return !builder->building; }, 120));
      driver.RunFrames(6);
      glm::vec2 low(1e9f), high(-1e9f);
      std::vector<GameObject*> tiles = FindGameObjectsWithTag("RoadTile");
      for (GameObject* tile : tiles) {
        const glm::vec3 v = cam.WorldToViewportPoint(tile->transform().Position());
        low = glm::min(low, glm::vec2(v));
        high = glm::max(high, glm::vec2(v));
      }
      // Whole, and clear of the program panel (left quarter), the composer (bottom fifth) and the
      // goal and road panels (top sixth).
      EXPECT_GE(low.x, 0.26f);
      EXPECT_LE(high.x, 0.95f);
      EXPECT_GE(low.y, 0.2f);
      EXPECT_LE(high.y, 0.83f);
      // Large, and never a thin strip: it spreads across the screen both ways.
      const glm::vec2 extent = high - low;
      EXPECT_GE(std::max(extent.x, extent.y), 0.25f) << extent.x << " x " << extent.y;
      EXPECT_GE(std::min(extent.x, extent.y), 0.1f) << extent.x << " x " << extent.y;
    }
  }
}

}  // namespace
}  // namespace voltrix
