// The level selection: the ring of roads, the records and goal lines, the award colours from
// the stored keys, the forced vehicle and the camera glide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/camera.h"
#include "platform/util/log.h"
#include "platform/widgets/rect_transform.h"
#include "effects/cam_follow.h"
#include "effects/framing_camera.h"
#include "runs/level_select.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {
namespace {

constexpr glm::vec4 kWhite{1, 1, 1, 1};
// The greys for text and icons differ, so a check fails if the screen uses one in place of the
// other.
constexpr glm::vec4 kGreyText{0.5f, 0.5f, 0.5f, 1};
constexpr glm::vec4 kGreyIcon{0.2f, 0.2f, 0.2f, 0.6f};
constexpr glm::vec4 kGold{1.0f, 0.8f, 0.2f, 1};

struct RoadSpec {
  std::string name;
  // -1 leaves the player's choice alone. Zero could not mean that, as it is the index of the first
  // vehicle.
  int forceVehicle = -1;
};

// A level screen of one pack (the roads the test names, 10 s and 5 commands each), a vehicle
// catalogue of five display models, and the level selection wired to labels it can read.
class LevelSelection : public ::testing::Test {
 protected:
  // The scene is registered with an empty builder, so it holds only what Open and the tests create
  // in it.
  LevelSelection() {
    Log::SetStderr(false);
    Physics::Install(engine);
    SceneManager::Register("Level", [](Scene&) {});
    SceneManager::LoadMain("Level");
  }

  // Stored values that matter at opening, such as SelectedVehicle, have to be written before this
  // call, since it reads them and activates the screen. A failed assertion here leaves only this
  // helper, not the test.
  void Open(const std::vector<RoadSpec>& roads, int storedRoad = 0) {
    ASSERT_TRUE(Prefs().SetInt("LastTrack", storedRoad));
    GameObject* builderObject = GameObject::Create("TrackBuilder");
    builder = builderObject->AddComponent<TrackBuilder>();
    builder->simpleLoad = true;  // builds at once and frames nothing
    GameObject* packObject = GameObject::Create("Pack1");
    pack = packObject->AddComponent<LevelPack>();
    for (const RoadSpec& wanted : roads) {
      // Roads are children of the pack, and their order in `levels` is the index that LastTrack,
      // selectedRoad and currentTrack refer to.
      Road* road = GameObject::Create(wanted.name, &packObject->transform())->AddComponent<Road>();
      road->name = wanted.name;
      road->goalTime = 10.0f;
      road->goalCommands = 5.0f;
      road->forceVehicleType = wanted.forceVehicle;
      pack->levels.push_back(road);
    }
    builder->levelPacks.push_back(pack);

    GameObject* runnerObject = GameObject::Create("CarCode");
    runnerObject->SetActive(false);  // only its fields are touched
    code = runnerObject->AddComponent<CarCode>();
    GameObject* catalogueObject = GameObject::Create("VehicleTemplate");
    // Deactivated before the controller is added, so the catalogue serves as data and never
    // becomes an active car.
    catalogueObject->SetActive(false);
    catalogue = catalogueObject->AddComponent<VehicleController2>();
    // The position in the list is the vehicle number a road forces, so roads in these tests can
    // force 0 to 4.
    for (int i = 0; i < 5; ++i) {
      GameObject* model = GameObject::Create("Model" + std::to_string(i));
      model->SetActive(false);
      VehicleData entry;
      entry.name = "Car" + std::to_string(i);
      entry.modelTemplate = model;
      catalogue->vehicles.push_back(entry);
    }
    vehicles = GameObject::Create("SelectVehicle")->AddComponent<SelectVehicle>();
    vehicles->controller = catalogue;
    vehicles->carCode = code;
    // The selector, the catalogue and the runner each keep the current vehicle. They are made to
    // agree here, before the screen starts, because ExpectVehicle checks all three.
    vehicles->currentVehicle = Prefs().GetInt("SelectedVehicle");
    catalogue->selectedVehicle = vehicles->currentVehicle;
    code->loadedVehicle = vehicles->currentVehicle;

    GameObject* screenObject = GameObject::Create("LevelSelect");
    // Kept inactive while the references are filled in, so that the screen's start-up finds them
    // all set when the object is activated at the end.
    screenObject->SetActive(false);
    screen = screenObject->AddComponent<LevelSelect>();
    screen->trackBuilder = builder;
    screen->carCode = code;
    screen->selectVehicle = vehicles;
    for (Handle<Text>* label : {&screen->levelTitle, &screen->bestTime, &screen->leastCommands, &screen->completeGoal,
                                &screen->timeGoal, &screen->commandGoal})
      *label = GameObject::Create("Label", &screenObject->transform())->AddComponent<Text>();
    // Written before the screen starts, so a later check can show that the screen leaves this text
    // alone.
    screen->completeGoal->text = "Complete the level";
    for (Handle<UiImage>* icon : {&screen->award1, &screen->award2, &screen->award3})
      *icon = GameObject::Create("Award", &screenObject->transform())->AddComponent<UiImage>();
    screen->noAwardTextColor = kGreyText;
    screen->noAwardColor = kGreyIcon;
    screen->awardColor = kGold;
    screenObject->SetActive(true);
    // One frame lets the start-up finish before the test looks at the labels.
    driver.RunFrames(1);
  }
  Text& Label(const Handle<Text>& label) { return *label.Get(); }
  // A failed write is reported but ends only this helper; the test itself carries on.
  void Store(const std::string& key, int value) { ASSERT_TRUE(Prefs().SetInt(key, value)); }
  void StoreFloat(const std::string& key, float value) { ASSERT_TRUE(Prefs().SetFloat(key, value)); }
  // The vehicle that runs spawn, the one solutions record and the one shown agree.
  void ExpectVehicle(int vehicle) {
    EXPECT_EQ(vehicles->currentVehicle, vehicle);
    EXPECT_EQ(catalogue->selectedVehicle, vehicle);
    EXPECT_EQ(code->loadedVehicle, vehicle);
  }

  // Destruction runs in reverse, so the engine and its objects go while the scratch preferences
  // are still installed, and nothing they do on the way out reaches another store.
  ScratchStore store{"level-select"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  TrackBuilder* builder = nullptr;
  LevelPack* pack = nullptr;
  CarCode* code = nullptr;
  VehicleController2* catalogue = nullptr;
  SelectVehicle* vehicles = nullptr;
  LevelSelect* screen = nullptr;
};

// None of these forces a vehicle. The names also begin the preference keys, as in AlphaTime or
// BravoComplete.
const std::vector<RoadSpec> kFourRoads = {{"Alpha"}, {"Bravo"}, {"Charlie"}, {"Delta"}};

TEST_F(LevelSelection, StartShowsTheStoredRoad) {
  Open(kFourRoads, 2);
  EXPECT_EQ(screen->currentTrack, 2);
  EXPECT_EQ(Label(screen->levelTitle).text, "Charlie");
}

// A start, a signed step and the road expected. With four roads, 3 by 2 reaches 5, past the last
// index, and lands on 0 where a modulo would give 1; 1 by -3 reaches -2 and lands on 3 where a
// modulo would give 2.
struct StepCase {
  int from;
  int direction;
  int to;
};

TEST_F(LevelSelection, StepsRoundThePackClampingAtTheFarEnd) {
  Open(kFourRoads);
  // Past either end the ring lands on the far end, never further in as a modulo would.
  for (const StepCase c : {StepCase{0, 1, 1}, StepCase{2, 1, 3}, StepCase{3, 1, 0}, StepCase{0, -1, 3},
                           StepCase{3, -1, 2}, StepCase{3, 2, 0}, StepCase{1, -3, 3}}) {
    // Set directly, so each case starts from its own road whatever the one before it left behind.
    screen->currentTrack = c.from;
    // Kept only to compare addresses; the old road may be gone after the change, so it must not be
    // dereferenced.
    const GameObject* before = builder->trackParent.Get();
    screen->ChangeTrack(c.direction);
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.direction));
    EXPECT_EQ(screen->currentTrack, c.to);
    EXPECT_EQ(builder->selectedRoad, c.to);
    // The step is stored at once, so the next start opens on this road.
    EXPECT_EQ(Prefs().GetInt("LastTrack"), c.to);
    EXPECT_EQ(Label(screen->levelTitle).text, kFourRoads[static_cast<std::size_t>(c.to)].name);
    EXPECT_NE(builder->trackParent.Get(), before) << "the new road is built";
    EXPECT_EQ(builder->trackParent->GetScene(), screen->gameObject().GetScene());
  }
}

TEST_F(LevelSelection, ChangingTheRoadDropsTheOldRoadsScripts) {
  Open(kFourRoads);
  // Any live component would do as an entry, since only the emptying of the lists is checked.
  code->physicsScripts.push_back(Handle<Component>(screen));
  code->extraVehicleScripts.push_back(Handle<Component>(screen));
  screen->ChangeTrack(1);
  EXPECT_TRUE(code->physicsScripts.empty());
  EXPECT_TRUE(code->extraVehicleScripts.empty());
}

TEST_F(LevelSelection, SetInfoFollowsTheBuildersSelection) {
  Open(kFourRoads);
  // Only the builder is changed. SetInfo has to take the index from it and bring currentTrack into
  // line, not the other way round.
  builder->selectedRoad = 3;
  screen->SetInfo();
  EXPECT_EQ(screen->currentTrack, 3);
  EXPECT_EQ(Label(screen->levelTitle).text, "Delta");
}

// storeTime separates a missing time from a stored zero. The command count is written in each
// case, so a dash there comes from the time and not from a missing count.
struct RecordCase {
  const char* what;
  bool storeTime;
  float time;
  int commands;
  const char* shownTime;
  const char* shownCommands;
};

TEST_F(LevelSelection, RecordsShowADashUntilATimeIsStored) {
  Open(kFourRoads);
  for (const RecordCase c : {RecordCase{"nothing stored", false, 0.0f, 0, "-", "-"},
                             RecordCase{"commands without a time", true, 0.0f, 4, "-", "-"},
                             RecordCase{"a time that rounds to nothing", true, 0.004f, 4, "-", "-"},
                             RecordCase{"a time just above it", true, 0.006f, 4, "0.01s", "4"},
                             RecordCase{"one decimal", true, 12.5f, 3, "12.50s", "3"},
                             RecordCase{"rounded to hundredths", true, 7.666f, 12, "7.67s", "12"}}) {
    SCOPED_TRACE(c.what);
    // The cases share one store, so the time of the previous case is removed first. Deleting a key
    // that is not there, as on the first pass, has to count as success.
    ASSERT_TRUE(Prefs().DeleteKey("AlphaTime"));
    if (c.storeTime) StoreFloat("AlphaTime", c.time);
    Store("AlphaCommands", c.commands);
    screen->SetInfo();
    // The time decides both labels after rounding to hundredths: 0.004 becomes 0.00 and shows
    // dashes, while 0.006 becomes 0.01 and shows the count as well.
    EXPECT_EQ(Label(screen->bestTime).text, c.shownTime);
    EXPECT_EQ(Label(screen->leastCommands).text, c.shownCommands);
  }
}

// Times show two decimals, while command goals show decimals only when they have them: 4 stays 4
// and 4.5 stays 4.5. As a float, 12.345 lies just above its decimal value, so it rounds up to
// 12.35.
struct GoalCase {
  float goalTime;
  float goalCommands;
  const char* timeLine;
  const char* commandLine;
};

TEST_F(LevelSelection, GoalLinesCarryTheGoalsBetweenTheColourTags) {
  Open(kFourRoads);
  for (const GoalCase c : {GoalCase{30.0f, 4.0f, "Beat a time of <color=#FFD038>30.00s</color>",
                                    "Use only <color=#FFD038>4</color> commands"},
                           GoalCase{12.345f, 4.5f, "Beat a time of <color=#FFD038>12.35s</color>",
                                    "Use only <color=#FFD038>4.5</color> commands"},
                           GoalCase{7.0f, 12.0f, "Beat a time of <color=#FFD038>7.00s</color>",
                                    "Use only <color=#FFD038>12</color> commands"}}) {
    // The goals are changed on the road already shown, so SetInfo has to read them afresh each
    // time and cannot rely on values kept from opening.
    pack->levels[0]->goalTime = c.goalTime;
    pack->levels[0]->goalCommands = c.goalCommands;
    screen->SetInfo();
    EXPECT_EQ(Label(screen->timeGoal).text, c.timeLine);
    EXPECT_EQ(Label(screen->commandGoal).text, c.commandLine);
  }
  EXPECT_EQ(Label(screen->completeGoal).text, "Complete the level") << "the scene's own line";
}

// The raw stored values. The case 2, 1, -1 shows that being non-zero or positive is not enough:
// only the middle award appears earned.
struct AwardCase {
  int complete;
  int time;
  int command;
};

TEST_F(LevelSelection, OnlyAnAwardStoredAsExactlyOneIsShownEarned) {
  Open(kFourRoads);
  for (const AwardCase c : {AwardCase{0, 0, 0}, AwardCase{1, 0, 0}, AwardCase{0, 1, 0}, AwardCase{0, 0, 1},
                            AwardCase{1, 1, 1}, AwardCase{2, 1, -1}}) {
    // The suffixes differ in case: Complete has a capital, timeAward and commandAward do not. Keys
    // have to match exactly for the award to be found.
    Store("AlphaComplete", c.complete);
    Store("AlphatimeAward", c.time);
    Store("AlphacommandAward", c.command);
    screen->SetInfo();
    // The three arrays run in parallel: completion, time, commands. Each line and its icon have to
    // follow the same stored value.
    const int values[] = {c.complete, c.time, c.command};
    const Handle<Text> lines[] = {screen->completeGoal, screen->timeGoal, screen->commandGoal};
    const Handle<UiImage> icons[] = {screen->award1, screen->award2, screen->award3};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("award " + std::to_string(i + 1) + " stored as " + std::to_string(values[i]));
      EXPECT_EQ(lines[i]->color, values[i] == 1 ? kWhite : kGreyText);
      EXPECT_EQ(icons[i]->color, values[i] == 1 ? kGold : kGreyIcon);
    }
  }
}

TEST_F(LevelSelection, AwardsAreReadForTheShownRoadOnly) {
  Open(kFourRoads);
  // Written while Alpha is on show, so the grey icon checked next proves that another road's award
  // does not leak in.
  Store("BravoComplete", 1);
  StoreFloat("BravoTime", 9.0f);
  Store("BravoCommands", 2);
  EXPECT_EQ(screen->award1->color, kGreyIcon);
  screen->ChangeTrack(1);
  EXPECT_EQ(screen->award1->color, kGold);
  EXPECT_EQ(Label(screen->bestTime).text, "9.00s");
  EXPECT_EQ(Label(screen->leastCommands).text, "2");
  // Charlie has nothing stored, so this step checks that Bravo's gold and time are cleared and not
  // left standing.
  screen->ChangeTrack(1);
  EXPECT_EQ(screen->award1->color, kGreyIcon);
  EXPECT_EQ(Label(screen->bestTime).text, "-");
}

TEST_F(LevelSelection, ForcedVehicleStandsInForTheChoiceAndIsGivenBack) {
  // Stored before Open, which copies the choice into the selector, the catalogue and the runner.
  Store("SelectedVehicle", 1);
  Open({{"Free"}, {"Forced", 3}, {"AlsoForced", 3}, {"FreeAgain"}});
  ExpectVehicle(1);
  EXPECT_FALSE(screen->hasSetVehicle);

  screen->ChangeTrack(1);
  ExpectVehicle(3);
  // The flag is up while a road's forced vehicle replaces a different choice; it tells the screen
  // there is something to give back.
  EXPECT_TRUE(screen->hasSetVehicle);
  EXPECT_EQ(Prefs().GetInt("SelectedVehicle"), 1) << "the player's choice stays stored";
  ASSERT_TRUE(vehicles->placeHolder);
  // Remembered to see whether the display model is rebuilt: it has to stay the same object while
  // the vehicle does not change, and be another once the choice returns.
  const GameObject* shown = vehicles->placeHolder.Get();

  // The same vehicle forced again: nothing changes, the shown model included.
  screen->ChangeTrack(1);
  ExpectVehicle(3);
  EXPECT_TRUE(screen->hasSetVehicle);
  EXPECT_EQ(vehicles->placeHolder.Get(), shown);

  screen->ChangeTrack(1);
  ExpectVehicle(1);
  EXPECT_FALSE(screen->hasSetVehicle);
  EXPECT_NE(vehicles->placeHolder.Get(), shown);
}

TEST_F(LevelSelection, ForcingTheVehicleAlreadyChosenLeavesTheFlagDown) {
  Store("SelectedVehicle", 3);
  Open({{"Forced", 3}, {"Free"}});
  ExpectVehicle(3);
  // Nothing was replaced, so there is nothing to give back, and moving on to the free road has to
  // leave vehicle 3 in place.
  EXPECT_FALSE(screen->hasSetVehicle);
  screen->ChangeTrack(1);
  ExpectVehicle(3);
  EXPECT_FALSE(screen->hasSetVehicle);
}

TEST_F(LevelSelection, ForcedVehiclesInARowGiveBackTheStoredChoice) {
  Store("SelectedVehicle", 1);
  Open({{"Free"}, {"ForcesTwo", 2}, {"ForcesFour", 4}, {"Free2"}});
  ExpectVehicle(1);
  screen->ChangeTrack(1);
  ExpectVehicle(2);
  screen->ChangeTrack(1);
  ExpectVehicle(4);
  // The return has to be to 1, the stored choice. Had the second forced road remembered the
  // vehicle before it, the player would end up with 2.
  screen->ChangeTrack(1);
  ExpectVehicle(1);
  EXPECT_EQ(Prefs().GetInt("SelectedVehicle"), 1) << "a forced vehicle is never stored as the choice";
}

TEST_F(LevelSelection, ANewPlayersChoiceIsTheFirstVehicleOfTheOrder) {
  // The vehicle screen stores the first of its order when it starts without a stored choice.
  Open({{"Free"}, {"Forced", 4}, {"Free2"}});
  // Nothing was stored by the test, yet the choice has to be 0 before a forced road is reached, so
  // that there is a vehicle to return to.
  EXPECT_EQ(Prefs().GetInt("SelectedVehicle"), 0);
  screen->ChangeTrack(1);
  ExpectVehicle(4);
  screen->ChangeTrack(1);
  ExpectVehicle(0);
}

TEST_F(LevelSelection, LeavingOnAForcedRoadGivesThePlayersVehicleAndColourBack) {
  Store("SelectedVehicle", 2);
  // Three components without alpha; the material check below expects them back as blue with an
  // alpha of 1.
  ASSERT_TRUE(Prefs().SetString("CarColor", "0,0,1"));
  Open({{"Free"}, {"Forced", 4}});
  MaterialPtr paint = Material::Create("lit");
  // Attached after Open, so the colours checked below come from the road change and from leaving,
  // not from opening.
  vehicles->mainVehicleColor = paint;
  catalogue->vehicles[4].defaultColor = {1.0f, 0.0f, 0.0f, 1.0f};
  screen->ChangeTrack(1);
  ExpectVehicle(4);
  EXPECT_EQ(paint->Color(), glm::vec4(1, 0, 0, 1)) << "a forced vehicle shows in its own colours";
  // Leaves the screen while the forced road is still selected, so the vehicle has to be given back
  // here without a step to a free road.
  screen->Disable();
  ExpectVehicle(2);
  EXPECT_EQ(paint->Color(), glm::vec4(0, 0, 1, 1));
  // The forced red reached only the material; the stored colour has to be untouched for the next
  // visit.
  EXPECT_EQ(Prefs().GetString("CarColor"), "0,0,1");
  EXPECT_FALSE(screen->hasSetVehicle);
}

// The main camera and the overview camera the screen glides to.
class LevelSelectionCamera : public LevelSelection {
 protected:
  // Call after Open, which creates the screen these cameras are attached to. The overview differs
  // from the main camera in position and field of view, so a glide shows in both.
  void Rig() {
    GameObject* camObject = GameObject::Create("MainCamera");
    Camera* main = camObject->AddComponent<Camera>();
    main->fieldOfView = 60.0f;
    cam = camObject->AddComponent<CamFollow>();
    cam->camTransform = camObject;
    cam->thisCam = main;
    cam->moveToTime = 0.0f;  // a glide lands in the frame it starts
    GameObject* overviewObject = GameObject::Create("Overview");
    overviewObject->transform().SetPosition({10, 20, -30});
    Camera* overview = overviewObject->AddComponent<Camera>();
    overview->fieldOfView = 35.0f;
    screen->selectCam = cam;
    screen->targetCam = overview;
    // Ten frames are 0.2 s, longer than the delay before a glide, so none left over from opening
    // can move the camera in the middle of a test.
    driver.RunFrames(10);  // the glide Open asked for has run
  }
  glm::vec3 CameraAt() { return cam->transform().Position(); }
  CamFollow* cam = nullptr;
};

TEST_F(LevelSelectionCamera, ShowingARoadGlidesToTheOverviewAMomentLater) {
  Open(kFourRoads);
  Rig();
  // Moved off the overview, so that arriving there again can only come from the glide SetInfo asks
  // for.
  cam->transform().SetPosition({0, 5, 0});
  screen->SetInfo();
  driver.RunFrames(4);  // 0.08 s
  EXPECT_EQ(CameraAt(), glm::vec3(0, 5, 0));
  // Six frames in all make 0.12 s, so the checks place the glide between 0.08 and 0.12 s after
  // SetInfo.
  driver.RunFrames(2);
  EXPECT_EQ(CameraAt(), glm::vec3(10, 20, -30));
  // The glide takes on the overview's field of view too, from 60 to 35 degrees, and following is
  // off while the screen holds the camera.
  EXPECT_FLOAT_EQ(cam->thisCam->fieldOfView, 35.0f);
  EXPECT_FALSE(cam->followCam);
}

TEST_F(LevelSelectionCamera, OpeningGlidesToTheOverviewAndLeavingGlidesBack) {
  Open(kFourRoads);
  Rig();
  // Where the camera has to return on leaving; it is set before the screen is reopened, so opening
  // must not overwrite it.
  cam->wantedPos = {1, 2, 3};
  screen->gameObject().SetActive(false);
  screen->gameObject().SetActive(true);
  // Checked without running a frame: reopening may not leave the camera anywhere else, even for a
  // moment.
  EXPECT_EQ(CameraAt(), glm::vec3(10, 20, -30));
  screen->Disable();
  driver.RunFrames(1);
  EXPECT_EQ(CameraAt(), glm::vec3(1, 2, 3));
  EXPECT_TRUE(cam->followCam);
}

TEST_F(LevelSelectionCamera, OffsetMovesTheFramedRoadBesideTheMenuHalfASecondLater) {
  Open(kFourRoads);
  Rig();
  // A framing camera looking down the z axis at a road box ahead of it, and a 1000-unit-wide
  // interface whose side menu takes 400: the road's middle belongs at 0.4 + 0.6 / 2 = 0.7.
  GameObject* framingObject = GameObject::Create("LevelCamera");
  CamMoveToFit* framing = framingObject->AddComponent<CamMoveToFit>();
  framing->thisCam = framingObject->AddComponent<Camera>();
  // The box is centred on the camera's axis, so it starts in the middle of the view at 0.5 and has
  // to shift to reach 0.7.
  framing->lastBounds = Bounds::FromCenterSize({0, 0, 60}, {10, 2, 10});
  framing->offsetMenuSize = 400.0f;
  RectTransform* canvas = GameObject::Create("Canvas")->AddComponent<RectTransform>();
  canvas->SetSize({1000, 600});
  framing->uiCanvas = canvas;
  screen->levelViewCam = framing;
  cam->transform().SetPosition({0, 5, 0});

  screen->OffsetCam();
  // Just short of half a second, neither camera may have moved yet. Two more frames make 0.52 s,
  // so the checks place the move between those times.
  driver.RunFrames(24);  // 0.48 s
  EXPECT_EQ(framingObject->transform().Position(), glm::vec3(0.0f));
  EXPECT_EQ(CameraAt(), glm::vec3(0, 5, 0));
  driver.RunFrames(2);
  EXPECT_FLOAT_EQ(framing->offsetCenter.x, 0.7f);
  // The framing only has to land within the camera's own centring tolerance, whereas the wanted
  // centre above is plain arithmetic and is compared as a float.
  EXPECT_NEAR(framing->screenPoint.x, 0.7f, CamMoveToFit::kCentreTolerance);
  EXPECT_NE(framingObject->transform().Position(), glm::vec3(0.0f));
  EXPECT_EQ(CameraAt(), glm::vec3(10, 20, -30)) << "then the glide to the overview";
}

}  // namespace
}  // namespace voltrix
