// The vehicle selection screen: the stored choice and colour, stepping round the order, locks,
// the new-vehicle badge, the stat bars, and the display model's scan.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/widgets/rect_transform.h"
#include "effects/scan_effect.h"
#include "runs/select_vehicle.h"
#include "runs/car_code.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {
namespace {

// Vehicles 0 and 1 have no stars and an empty howToUnlock, so they carry no lock. Vehicle 2 is
// held by awards, 3 by an achievement and 4 by both, which lets a test reach each kind of lock.
struct Car {
  const char* name;
  VehicleType type;
  glm::vec4 colour;
  int stars = 0;
  const char* howToUnlock = "";
  float height = 1.0f;  // of its body
};

// Vehicles 0..4; class stats chosen so each bar's weakest and strongest are different classes.
const std::vector<Car> kCars = {
    {"Zero", VehicleType::muscle, {1.0f, 0.0f, 0.0f, 1.0f}},
    {"One", VehicleType::sedan, {0.0f, 1.0f, 0.0f, 1.0f}},
    {"Two", VehicleType::van, {0.0f, 0.0f, 1.0f, 1.0f}, 30},
    {"Three", VehicleType::super, {1.0f, 1.0f, 0.0f, 1.0f}, 0, "Finish every road", 1.5f},
    {"Four", VehicleType::offroad, {0.2f, 0.4f, 0.6f, 0.8f}, 30, "Win a race"},
};

// A test that needs stored preferences writes them before calling Open, because the screen reads
// them as it starts. The catalogue, code, scanner and screen pointers are null until Open has run,
// so ExpectShown must not be called earlier.
class VehicleSelection : public ::testing::Test {
 protected:
  VehicleSelection() {
    Physics::Install(engine);
    SceneManager::Register("Menu", [](Scene&) {});
    SceneManager::LoadMain("Menu");
  }

  // The screen over the catalogue, started by one frame, with the order given.
  void Open(std::vector<int> order = {1, 0, 2, 3, 4}) {
    GameObject* catalogueObject = GameObject::Create("VehicleTemplate");
    catalogueObject->SetActive(false);
    catalogue = catalogueObject->AddComponent<VehicleController2>();
    // Each row gives class, torque, steering, speed and braking. Braking is negative here, but the
    // bars compare its size: the muscle row's -450 counts as 450.
    catalogue->vehicletypes = {{VehicleType::muscle, 1800, 30, 18, -450}, {VehicleType::offroad, 1300, 34, 14, -520},
                               {VehicleType::van, 700, 27, 12, -400},     {VehicleType::sedan, 1000, 32, 15, -480},
                               {VehicleType::utility, 850, 29, 13, -440}, {VehicleType::super, 2100, 26, 22, -560}};
    for (const Car& car : kCars) {
      GameObject* model = GameObject::Create(std::string(car.name) + "Model");
      model->SetActive(false);
      GameObject* body = GameObject::Create("Body", &model->transform());
      body->tag = "Body";
      // The box is raised by half its height, so its bottom face lies at the model's origin
      // whatever the height.
      body->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({2.0f, car.height, 4.0f}, {0, car.height * 0.5f, 0})));
      // The bodies share one paint material, so the tests can read the colour on display from
      // paint alone.
      body->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{paint});
      GameObject::Create("Col", &model->transform());
      VehicleData entry;
      entry.name = car.name;
      entry.type = car.type;
      entry.defaultColor = car.colour;
      entry.starUnlockAmount = car.stars;
      entry.howToUnlock = car.howToUnlock;
      entry.modelTemplate = model;
      catalogue->vehicles.push_back(entry);
    }
    GameObject* runnerObject = GameObject::Create("CarCode");
    runnerObject->SetActive(false);
    code = runnerObject->AddComponent<CarCode>();
    scanner = GameObject::Create("Scanner")->AddComponent<ScanEffect>();
    scanner->scanMatSmall = Material::Create("scan");
    scanner->scanMatBig = Material::Create("scan");

    GameObject* screenObject = GameObject::Create("VehicleScreen");
    // Kept inactive while its fields are assigned, so that the component starts only when it is
    // fully wired.
    screenObject->SetActive(false);
    screen = screenObject->AddComponent<SelectVehicle>();
    screen->controller = catalogue;
    screen->carCode = code;
    screen->mainVehicleColor = paint;
    screen->scanner = scanner;
    screen->scanStart = 0.0f;
    screen->scanSpeed = 5.0f;
    // The maximum is added to the start size and does not cap the total: a full bar is 10 + 100 =
    // 110 high.
    screen->barStartSize = 10.0f;
    screen->barMaxSize = 100.0f;
    screen->vehicleSelectOrder = std::move(order);
    for (Handle<RectTransform>* bar : {&screen->torqueBar, &screen->speedBar, &screen->brakingBar, &screen->steeringBar})
      *bar = GameObject::Create("Bar", &screenObject->transform())->AddComponent<RectTransform>();
    // Only the speed bar is given a size. The stat bar test expects the other three to take their
    // width of 24 from it.
    screen->speedBar->SetSize({24.0f, 1.0f});
    screen->vehicleName = GameObject::Create("Name", &screenObject->transform())->AddComponent<Text>();
    screen->lockStarsText = GameObject::Create("Stars", &screenObject->transform())->AddComponent<Text>();
    screen->howToUnlockText = GameObject::Create("How", &screenObject->transform())->AddComponent<Text>();
    // The panels begin switched off, so finding one on proves that the screen did it.
    for (Handle<GameObject>* shown : {&screen->lockOverlay, &screen->lockStars, &screen->unlockReason, &screen->newMessage}) {
      *shown = GameObject::Create("Panel", &screenObject->transform());
      (*shown)->SetActive(false);
    }
    // The badge has no parent, unlike the panels, so it does not hang on the screen object, which
    // hides itself after loading.
    screen->newButtonMessage = GameObject::Create("Badge");
    screen->newButtonMessage->SetActive(false);
    screenObject->SetActive(true);
    driver.RunFrames(1);
  }

  // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
  // on.
  void Store(const std::string& key, int value) { ASSERT_TRUE(Prefs().SetInt(key, value)); }
  // The vehicle shown, the one runs spawn, the one solutions record and the display model agree.
  void ExpectShown(int vehicle) {
    // The number also indexes kCars, so it must lie in 0..4. The last check relies on the display
    // model bearing its template's name.
    EXPECT_EQ(screen->currentVehicle, vehicle);
    EXPECT_EQ(catalogue->selectedVehicle, vehicle);
    EXPECT_EQ(code->loadedVehicle, vehicle);
    EXPECT_EQ(screen->vehicleName->text, kCars[static_cast<std::size_t>(vehicle)].name);
    ASSERT_TRUE(screen->placeHolder);
    EXPECT_EQ(screen->placeHolder->name, std::string(kCars[static_cast<std::size_t>(vehicle)].name) + "Model");
  }
  // The vehicle is its number in the catalogue and the index is its place in the order. With the
  // order {1, 0, 2, 3, 4}, vehicle 0 is stored with index 1.
  void ExpectStored(int vehicle, int index) {
    EXPECT_EQ(Prefs().GetInt("SelectedVehicle"), vehicle);
    EXPECT_EQ(Prefs().GetInt("VehicleIndex"), index);
  }
  // Reads the object's own flag and not its state in the hierarchy: the screen object is inactive
  // after loading, so a panel under it would count as hidden whatever its own flag.
  bool Shown(const Handle<GameObject>& o) const { return o->ActiveSelf(); }

  // Members are built in this order and destroyed in reverse, so the scratch preferences are
  // installed before the engine exists and outlast it and the driver.
  ScratchStore store{"select-vehicle"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  MaterialPtr paint = Material::Create("lit");
  VehicleController2* catalogue = nullptr;
  CarCode* code = nullptr;
  ScanEffect* scanner = nullptr;
  SelectVehicle* screen = nullptr;
};

// Vehicle 3 is held by an achievement that this player lacks, yet it is stored as the choice:
// being first in the order is enough when nothing is stored.
TEST_F(VehicleSelection, ANewPlayerGetsTheFirstVehicleOfTheOrderStoredAndTheScreenHides) {
  Open({3, 1, 0, 2, 4});
  EXPECT_EQ(Prefs().GetInt("SelectedVehicle"), 3);
  EXPECT_FALSE(Prefs().HasKey("CarColor"));
  ExpectShown(3);
  EXPECT_EQ(screen->currentIndex, 0);
  EXPECT_FALSE(screen->gameObject().ActiveSelf());
  EXPECT_EQ(paint->Color(), kCars[3].colour) << "no stored colour: the vehicle's own";
}

// The awards and the two achievement keys open every vehicle, so each step is stored as well as
// shown. From index 0 a step of -1 wraps to 4, and the next step of 1 wraps back to 0.
TEST_F(VehicleSelection, SteppingGoesRoundTheOrderBothWays) {
  Store("Awards", 100);
  Store("3VehicleUnlocked", 1);
  Store("4VehicleUnlocked", 1);
  Open({1, 0, 2, 3, 4});
  struct Step {
    int direction, index, vehicle;
  };
  for (const Step& step : {Step{-1, 4, 4}, Step{1, 0, 1}, Step{1, 1, 0}, Step{1, 2, 2}, Step{1, 3, 3}, Step{1, 4, 4},
                           Step{1, 0, 1}}) {
    screen->ChangeVehicle(step.direction);
    EXPECT_EQ(screen->currentIndex, step.index);
    ExpectShown(step.vehicle);
    ExpectStored(step.vehicle, step.index);
  }
}

TEST_F(VehicleSelection, ALockedVehicleIsShownButNeverChosenAndLeavingRestoresTheChoice) {
  Store("Awards", 12);
  // Differs from every default colour, so its replacement by "1,0,0" can be noticed.
  ASSERT_TRUE(Prefs().SetString("CarColor", "0.25,0.5,0.75"));
  Open({1, 0, 2, 3, 4});
  screen->ChangeVehicle(1);  // vehicle 0, free: chosen, its colour replaces the swatch
  ExpectStored(0, 1);
  EXPECT_EQ(Prefs().GetString("CarColor"), "1,0,0");
  screen->ChangeVehicle(1);  // vehicle 2 needs 30 awards
  ExpectShown(2);
  EXPECT_TRUE(Shown(screen->lockOverlay));
  EXPECT_TRUE(Shown(screen->lockStars));
  EXPECT_FALSE(Shown(screen->unlockReason));
  EXPECT_EQ(screen->lockStarsText->text, "12/30");
  EXPECT_EQ(paint->Color(), kCars[2].colour) << "shown in its own colours";
  ExpectStored(0, 1);
  EXPECT_EQ(Prefs().GetString("CarColor"), "1,0,0");

  // Leaving goes back to the stored pair, vehicle 0 at index 1, and repaints from the stored
  // colour. That text has no alpha, so it is read as 1.
  screen->Disable();
  ExpectShown(0);
  EXPECT_EQ(screen->currentIndex, 1);
  EXPECT_EQ(paint->Color(), glm::vec4(1, 0, 0, 1));
  EXPECT_FALSE(Shown(screen->lockOverlay));
  ExpectStored(0, 1);
}

// Vehicle 4 comes first in the order, so it is on display straight after Open without a step.
TEST_F(VehicleSelection, BothLocksShowForAVehicleMissingAwardsAndItsAchievement) {
  Store("Awards", 5);
  Open({4, 0, 1, 2, 3});
  EXPECT_TRUE(Shown(screen->lockOverlay));
  EXPECT_TRUE(Shown(screen->lockStars));
  EXPECT_TRUE(Shown(screen->unlockReason));
  EXPECT_EQ(screen->lockStarsText->text, "5/30");
  EXPECT_EQ(screen->howToUnlockText->text, "Win a race");
  // The achievement alone is met: the award lock still holds.
  Store("4VehicleUnlocked", 1);
  // A step of 0 stays on the same vehicle but reads the preferences again, so the locks follow
  // what was just stored.
  screen->ChangeVehicle(0);
  EXPECT_TRUE(Shown(screen->lockStars));
  EXPECT_FALSE(Shown(screen->unlockReason));
  // Only an exact 1 counts as unlocked by the achievement.
  Store("Awards", 30);
  Store("4VehicleUnlocked", 2);
  screen->ChangeVehicle(0);
  EXPECT_FALSE(Shown(screen->lockStars));
  EXPECT_TRUE(Shown(screen->unlockReason));
  EXPECT_FALSE(screen->IsUnlocked(4));
}

// The badge shows while "SeenNewVehicle" does not match the last unlocked vehicle. The steps show
// vehicles 0, 2 and 3 in turn; only the middle one is the new one, and showing it stores 2 as
// seen, which keeps the badge off at the next load.
TEST_F(VehicleSelection, TheNewVehicleIsMarkedSeenWhenShownAndTheBadgeGoes) {
  Store("Awards", 40);
  Store("LastUnlockedVehicle", 2);
  Open({1, 0, 2, 3, 4});
  EXPECT_TRUE(Shown(screen->newButtonMessage));
  screen->ChangeVehicle(1);
  EXPECT_FALSE(Shown(screen->newMessage));
  screen->ChangeVehicle(1);
  EXPECT_TRUE(Shown(screen->newMessage));
  EXPECT_FALSE(Shown(screen->newButtonMessage));
  EXPECT_EQ(Prefs().GetInt("SeenNewVehicle"), 2);
  screen->ChangeVehicle(1);
  EXPECT_FALSE(Shown(screen->newMessage));
  // The next start shows no badge.
  screen->LoadSelection();
  EXPECT_FALSE(Shown(screen->newButtonMessage));
}

TEST_F(VehicleSelection, NoVehicleIsNewToAPlayerWhoNeverUnlockedOne) {
  // Without "LastUnlockedVehicle" its reading is 0: vehicle 0 must not be announced as new.
  Open({1, 0, 2, 3, 4});
  screen->ChangeVehicle(1);
  ExpectShown(0);
  EXPECT_FALSE(Shown(screen->newMessage));
  EXPECT_FALSE(Prefs().HasKey("SeenNewVehicle"));
}

TEST_F(VehicleSelection, ASwatchPaintsEveryVehicleAndSteppingOnResetsItToTheDefault) {
  Open({1, 0, 2, 3, 4});
  GameObject* swatchObject = GameObject::Create("Swatch");
  UiImage* swatch = swatchObject->AddComponent<UiImage>();
  // The alpha of 0.4 reaches the paint but not the stored text, which holds red, green and blue
  // only.
  swatch->color = {0.1f, 0.2f, 0.3f, 0.4f};
  screen->SetColor(swatch);
  EXPECT_EQ(paint->Color(), swatch->color) << "all four components";
  EXPECT_EQ(Prefs().GetString("CarColor"), "0.1,0.2,0.3");
  // Every model shares the paint: the display model shows it too.
  EXPECT_EQ(screen->placeHolder->transform().Find("Body")->gameObject().GetComponent<MeshRenderer>()->sharedMaterial(),
            scanner->scanMatSmall)
      << "still being scanned";
  screen->ChangeVehicle(1);
  EXPECT_EQ(paint->Color(), kCars[0].colour);
  EXPECT_EQ(Prefs().GetString("CarColor"), "1,0,0");
  // A refresh changes no colour.
  screen->SetColor(swatch);
  screen->ChangeVehicle(0);
  EXPECT_EQ(paint->Color(), swatch->color);
  screen->SetDefaultColor();
  EXPECT_EQ(paint->Color(), kCars[0].colour);
  EXPECT_EQ(Prefs().GetString("CarColor"), "0.1,0.2,0.3") << "the default colour is shown, not stored";
}

// At least three numbers are needed, otherwise the vehicle's own colour is used. A fourth is
// ignored, so "0,5,0,5,0,5" reads as 0, 5, 0 with alpha 1; values above 1 are not clamped.
TEST_F(VehicleSelection, StoredColoursReadBackAndBadOnesGiveTheVehiclesOwn) {
  struct Case {
    const char* stored;
    glm::vec4 painted;
  };
  const glm::vec4 own = kCars[1].colour;
  for (const Case& c : {Case{"1,0,0", {1, 0, 0, 1}}, Case{"0.5,0.25,0.125,0.3", {0.5f, 0.25f, 0.125f, 1}},
                        Case{"1,0", own}, Case{"", own}, Case{"red,green,blue", own}, Case{"0,5,0,5,0,5", {0, 5, 0, 1}}}) {
    ASSERT_TRUE(Prefs().SetString("CarColor", c.stored));
    // The screen is built once, after the first text is stored; later cases only read the colour
    // again.
    if (!screen) Open({1, 0, 2, 3, 4});
    screen->GetColor();
    EXPECT_EQ(paint->Color(), c.painted) << c.stored;
  }
}

TEST(CarColorText, IsWrittenAndReadTheSameWhateverTheLocale) {
  struct Case {
    glm::vec4 colour;
    const char* text;
  };
  // One third is written with seven digits, which still reads back equal within the tolerance of
  // EXPECT_FLOAT_EQ. The 0.0001 case guards against exponent notation.
  const std::vector<Case> cases = {{{1.0f, 0.5f, 0.25f, 1.0f}, "1,0.5,0.25"},
                                   {{0.0f, 1.0f / 3.0f, 0.1f, 0.5f}, "0,0.3333333,0.1"},
                                   {{0.0001f, 0.95f, 1.0f, 0.0f}, "0.0001,0.95,1"}};
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    // setlocale returns null for a locale the machine does not have, so that one is skipped; "C"
    // is there on every system.
    if (!std::setlocale(LC_ALL, locale)) continue;
    for (const Case& c : cases) {
      EXPECT_EQ(CarColorText(c.colour), c.text) << locale;
      const std::optional<glm::vec4> back = ParseCarColor(c.text);
      ASSERT_TRUE(back) << locale << " " << c.text;
      EXPECT_FLOAT_EQ(back->r, c.colour.r);
      EXPECT_FLOAT_EQ(back->g, c.colour.g);
      EXPECT_FLOAT_EQ(back->b, c.colour.b);
      EXPECT_EQ(back->a, 1.0f) << "alpha is not stored";
    }
    // A German decimal comma is not a number here.
    EXPECT_FALSE(ParseCarColor("0,5;1;1").has_value());
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

// The vehicle decides and its index is worked out again from the order. The pair 1/0 shows vehicle
// 1 at index 2, its place in {2, 0, 1, 3, 4}; vehicle 99 does not exist, so vehicle 2 at index 0
// is shown.
TEST_F(VehicleSelection, AStoredChoiceOutsideTheCatalogueFallsBackToTheFirstOfTheOrder) {
  struct Case {
    int vehicle, index, shown, shownIndex;
  };
  // The order is {2, 0, 1, 3, 4}; vehicle 2 needs awards, which this player has.
  for (const Case& c : {Case{99, 3, 2, 0}, Case{-1, 0, 2, 0}, Case{0, 99, 0, 1}, Case{0, -5, 0, 1},
                        Case{1, 0, 1, 2}, Case{3, 3, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.vehicle << "/" << c.index);
    Store("Awards", 40);
    // Written anew for each case, since the step at the end of the previous one may have stored
    // another choice.
    Store("SelectedVehicle", c.vehicle);
    Store("VehicleIndex", c.index);
    Open({2, 0, 1, 3, 4});
    ExpectShown(c.shown);
    EXPECT_EQ(screen->currentIndex, c.shownIndex);
    // Stepping goes on from there.
    screen->ChangeVehicle(1);
    EXPECT_EQ(screen->currentIndex, (c.shownIndex + 1) % 5);
    // The next case opens a second screen and catalogue, so the old ones are destroyed and a frame
    // is run to let them go.
    Destroy(&screen->gameObject());
    Destroy(&catalogue->gameObject());
    driver.RunFrames(1);
  }
}

TEST_F(VehicleSelection, StatBarsRunFromTheWeakestToTheStrongestClass) {
  Open({0, 1, 2, 3, 4});
  struct Case {
    int vehicle;
    float torque, speed, braking, steering;  // bar heights
  };
  // Torque 700..2100, speed 12..22, braking 400..560, steering 26..34.
  for (const Case& c : {Case{0, 10 + 100 * 1100.0f / 1400, 10 + 60, 10 + 100 * 50.0f / 160, 10 + 50},
                        Case{2, 10, 10, 10, 10 + 100 * 1.0f / 8}, Case{3, 110, 110, 110, 10}}) {
    // Setting the vehicle directly and stepping by 0 redraws the bars for it without walking
    // through the order.
    screen->currentVehicle = c.vehicle;
    screen->ChangeVehicle(0);
    EXPECT_NEAR(screen->torqueBar->Size().y, c.torque, 1e-3f) << c.vehicle;
    EXPECT_NEAR(screen->speedBar->Size().y, c.speed, 1e-3f) << c.vehicle;
    EXPECT_NEAR(screen->brakingBar->Size().y, c.braking, 1e-3f) << c.vehicle;
    EXPECT_NEAR(screen->steeringBar->Size().y, c.steering, 1e-3f) << c.vehicle;
    for (const Handle<RectTransform>* bar : {&screen->torqueBar, &screen->brakingBar, &screen->steeringBar})
      EXPECT_EQ((*bar)->Size().x, 24.0f) << "as wide as the speed bar";
  }
  // Loading again keeps the ranges.
  screen->LoadSelection();
  EXPECT_EQ(screen->torqueMin, 700.0f);
  EXPECT_EQ(screen->torqueMax, 2100.0f);
}

// With a single set of stats the minimum equals the maximum, so there is no range to divide by;
// the bars are then expected full, at 110.
TEST_F(VehicleSelection, OneClassOnlyFillsEveryBar) {
  Open({0, 1, 2, 3, 4});
  catalogue->vehicletypes.assign(6, VehicleStats{VehicleType::muscle, 1000, 30, 15, -400});
  // Puts the ranges back to an empty start, minimum above maximum, so the 700..2100 torque range
  // from Open cannot carry over into this load.
  screen->torqueMin = screen->speedMin = screen->brakeMin = screen->steerMin = 100000.0f;
  screen->torqueMax = screen->speedMax = screen->brakeMax = screen->steerMax = 0.0f;
  screen->LoadSelection();
  EXPECT_EQ(screen->torqueBar->Size().y, 110.0f);
  EXPECT_EQ(screen->steeringBar->Size().y, 110.0f);
}

TEST_F(VehicleSelection, TheDisplayModelIsScannedInFromTheGroundUpAndItsCollisionPartOff) {
  Open({3, 0, 1, 2, 4});
  GameObject* model = screen->placeHolder.Get();
  ASSERT_NE(model, nullptr);
  // A handle turns false once its object is destroyed, so the old model's end can be tested
  // without touching a dangling pointer.
  const Handle<GameObject> first = model;
  EXPECT_EQ(model->transform().Position(), glm::vec3(0.0f));
  EXPECT_FALSE(model->transform().Find("Col")->gameObject().ActiveSelf());
  MeshRenderer* body = model->transform().Find("Body")->gameObject().GetComponent<MeshRenderer>();
  EXPECT_EQ(body->sharedMaterial(), scanner->scanMatSmall);
  // Body 1.5 high: the cut runs from 0 to -2 at 5 per second, 0.4 s.
  driver.RunFrames(18);
  EXPECT_EQ(body->sharedMaterial(), scanner->scanMatSmall);
  driver.RunFrames(4);
  EXPECT_EQ(body->sharedMaterial(), paint);
  EXPECT_FLOAT_EQ(scanner->scanMatSmall->GetFloat("_CutHeight"), -2.0f);
  // Stepping on replaces the model; the old one goes.
  screen->ChangeVehicle(1);
  driver.RunFrames(1);
  EXPECT_FALSE(first);
  ASSERT_TRUE(screen->placeHolder);
  screen->DestroyPlaceHolder();
  driver.RunFrames(1);
  EXPECT_FALSE(screen->placeHolder);
}

// Vehicle 3 stands at places 0 and 2, and the first wins. For a vehicle missing from the order the
// result is the number passed in, so 7 comes back although the order has four places.
TEST_F(VehicleSelection, GetIndexFindsTheFirstPlaceOrGivesTheVehicleBack) {
  Open({3, 1, 3, 0});
  EXPECT_EQ(screen->GetIndex(3), 0);
  EXPECT_EQ(screen->GetIndex(0), 3);
  EXPECT_EQ(screen->GetIndex(7), 7);
}

TEST_F(VehicleSelection, TheDisplayOrderPutsTheStarterFirstThenTheEasiestToUnlock) {
  Open();
  catalogue->vehicles[0].starUnlockAmount = 50;
  // Vehicles needing awards alone come before those that also need an achievement, each group by
  // rising stars: 2 (30), 0 (50), then 3 (0) and 4 (30). The starter leads whatever its own locks.
  EXPECT_EQ(VehicleSelectOrder(*catalogue, 1), (std::vector<int>{1, 2, 0, 3, 4}));
  EXPECT_EQ(VehicleSelectOrder(*catalogue, 3), (std::vector<int>{3, 1, 2, 0, 4}));
}

}  // namespace
}  // namespace voltrix
