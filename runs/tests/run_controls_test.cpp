/*
 * Checks the controls a player has over a run: speed slider, automatic fast-forward, pause and
 * single steps, sharing and moving on to the next road. The fixture tests wire the controls by
 * hand and set the runner's timer and commands directly, to look at one decision at a time. The
 * RunPause and RunSpeed tests that drive go through RunReference, which composes the headless
 * game, plays a real road and hashes the car's pose at each step. They compare an untouched run
 * with one that was disturbed. Speed is global state in Time, so RunReference sets it back to
 * normal when its run is over.
 */
#include "runs/run_controls.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "content/content_loader.h"
#include "platform/device/adverts.h"
#include "platform/device/share.h"
#include "platform/physics/rigid_body.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/slider.h"
#include "runs/level_select.h"
#include "effects/menu_slide.h"
#include "programs/program_text.h"
#include "runs/headless_run.h"
#include "runs/reference_goldens.h"
#include "runs/tests/tracker_fixture.h"
#include "services/ads.h"
#include "services/sharing_system.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {
namespace {

class RunControlsTest : public test::TrackerWorld {
 protected:
  RunControlsTest() {
    controls = GameObject::Create("RunControls")->AddComponent<RunControls>();
    controls->tracker = tracker;
    controls->carCode = code;
    controls->trackBuilder = builder;
    controls->ffCheck = GameObject::Create("FFCheck");
    controls->ffCheck->SetActive(false);
    slider = GameObject::Create("Speed")->AddComponent<Slider>();
    // The slider counts in tenths of normal speed: 10 is ×1 and 35 is the ×3.5 of fast-forward.
    slider->SetRange(1.0f, 40.0f);
    controls->timeSlider = slider;
    // The link back lets the start of a game reach these controls. The tests that use PlayCommands
    // expect the fast-forward speed right after it, without calling SetFFInfo themselves.
    tracker->runControls = controls;
    driver.RunFrames(1);
  }
  // A run of commands lasting `times` seconds, the first changed one at `newestEdit`.
  void PlayCommands(const std::vector<float>& times, int newestEdit) {
    Play(static_cast<int>(times.size()));
    // Durations and the edit index must be in place before StartGame, because the moment at which
    // fast-forward ends is worked out from them.
    for (std::size_t i = 0; i < times.size(); ++i) code->carCode[i].time = times[i];
    code->newestEdit = newestEdit;
    tracker->StartGame();
  }
  RunControls* controls = nullptr;
  Slider* slider = nullptr;
};

TEST_F(RunControlsTest, FastForwardReachesTheFirstChangedCommand) {
  struct Case {
    std::vector<float> times;
    int newestEdit;
    // The sum of the durations before the changed command.
    float newCommandTime;
  };
  // With 2, 3 and 1.5 s and an edit at index 2 the change begins at 2 + 3 = 5 s. An edit at 0
  // gives 0 s, and −1, no edit, gives a time so late that fast-forward lasts for the run. An index
  // just past the end gives the full length.
  const Case cases[] = {
      {{2.0f, 3.0f, 1.5f}, 2, 5.0f},
      {{2.0f, 3.0f, 1.5f}, 0, 0.0f},
      {{2.0f, 3.0f, 1.5f}, -1, 100000.0f},
      {{1.0f}, 1, 1.0f},  // a command added at the end
  };
  controls->ToggleFF();
  EXPECT_TRUE(controls->ffCheck->ActiveSelf());
  for (const Case& c : cases) {
    code->carCode.clear();
    code->carCode.resize(c.times.size());
    for (std::size_t i = 0; i < c.times.size(); ++i) code->carCode[i].time = c.times[i];
    code->newestEdit = c.newestEdit;
    controls->SetFFInfo();
    EXPECT_FLOAT_EQ(controls->newCommandTime, c.newCommandTime) << c.newestEdit;
    EXPECT_EQ(Time::TimeScale(), 3.5f);
    EXPECT_EQ(slider->Value(), 35.0f);
  }
}

TEST_F(RunControlsTest, FastForwardEndsAtNormalSpeedOnceTheRunPassesTheChange) {
  controls->ToggleFF();
  PlayCommands({2.0f, 3.0f, 1.5f}, 2);
  code->spawned = false;  // the test moves the run's time itself
  // Steps of 0.5 are exact in binary, so the loop does include 5.0 itself: at the very moment of
  // the change the run is still fast, and it slows down only after it.
  for (float t = 0.0f; t <= 5.0f; t += 0.5f) {
    code->timer = t;
    driver.RunFrames(1);
    ASSERT_EQ(Time::TimeScale(), 3.5f) << "at " << t;
  }
  code->timer = 5.02f;
  driver.RunFrames(1);
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  // The slider is moved along with the speed, so it shows what is in force.
  EXPECT_EQ(slider->Value(), 10.0f);
}

TEST_F(RunControlsTest, TheSlidersSpeedIsKeptAndFastForwardOverridesIt) {
  slider->SetValue(20.0f);
  // No listener is wired in this fixture, so setting the slider alone would not change the speed.
  controls->ChangeTimeScale(*slider);
  EXPECT_EQ(Time::TimeScale(), 2.0f);
  EXPECT_EQ(tracker->lastSetTime, 2.0f);
  controls->ToggleFF();
  // The edit at index 1 lies at 1 s, which the timer of 1.5 s set below has passed.
  PlayCommands({1.0f, 1.0f}, 1);
  EXPECT_EQ(Time::TimeScale(), 3.5f);
  code->spawned = false;
  code->timer = 1.5f;
  driver.RunFrames(1);
  EXPECT_EQ(Time::TimeScale(), 1.0f) << "the end of fast-forward is normal speed, not the slider's";
  // Fast-forward leaves the remembered choice alone, although the running speed changed twice.
  EXPECT_EQ(tracker->lastSetTime, 2.0f);
  // A speed the player chose is never ended by the fast-forward check.
  slider->SetValue(20.0f);
  controls->ChangeTimeScale(*slider);
  // The timer is still past the change, but fast-forward has already ended, so the check must not
  // reset the speed a second time.
  code->timer = 3.0f;
  driver.RunFrames(1);
  EXPECT_EQ(Time::TimeScale(), 2.0f);
}

TEST_F(RunControlsTest, ToggleOffAndCancel) {
  controls->ToggleFF();
  controls->SetFFInfo();
  // Switching off by the toggle restores normal speed; CancelFF, tried below, clears the flag and
  // the check mark and leaves the speed alone.
  controls->ToggleFF();
  EXPECT_FALSE(controls->ffCheck->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
  controls->ToggleFF();
  controls->CancelFF();
  EXPECT_FALSE(controls->autoFF);
  EXPECT_FALSE(controls->ffCheck->ActiveSelf());
  EXPECT_EQ(Time::TimeScale(), 3.5f) << "cancelling leaves the speed as it is";
}

TEST_F(RunControlsTest, ShareScoreSharesTheResultSentenceWithTheStoreAddress) {
  FakeShare fake;
  ScopedSharing installed(fake);
  SharingSystem* sharing = GameObject::Create("Sharing")->AddComponent<SharingSystem>();
  controls->sharing = sharing;
  SelectedRoad().name = "Hill Climb";
  tracker->thisRoad = builder->levelPacks[0]->levels[0];
  // The sentence rounds to two decimals, so 12.347 must appear as 12.35. The number of commands
  // comes from the length of carCode.
  tracker->timer = 12.347f;
  code->carCode.assign(4, CarProgram{});
  controls->ShareScore();
  ASSERT_EQ(fake.copied.size(), 1u);
  EXPECT_EQ(fake.copied[0],
            "I passed the level Hill Climb in 12.35s using only 4 commands! Can you beat me in Voltrix? " +
                sharing->androidURL);
}

TEST_F(RunControlsTest, NextAfterAPacksLastRoadOpensThePackSelection) {
  FakeAdverts adverts;
  ScopedAdverts installed(adverts);
  LevelSelect* selection = GameObject::Create("LevelSelect")->AddComponent<LevelSelect>();
  selection->trackBuilder = builder;
  controls->levelSelect = selection;
  const auto slide = [](const char* name) {
    GameObject* panel = GameObject::Create(name);
    MenuSlide* s = panel->AddComponent<MenuSlide>();
    s->menu = panel->AddComponent<RectTransform>();
    return s;
  };
  controls->levelSelectSlide = slide("LevelSlide");
  controls->levelPackSlide = slide("PackSlide");
  driver.RunFrames(1);
  struct Case {
    int road;
    bool packs;
    int roadAfter;
  };
  // The pack has two roads. From road 0 the level selection opens on road 1; road 1 is the last,
  // so the packs open and the selection wraps round to 0.
  for (const Case c : {Case{0, false, 1}, Case{1, true, 0}}) {
    builder->selectedRoad = c.road;
    selection->SetInfo();
    // Each case starts from the same state: runner active, commands present and both panels
    // hidden. Otherwise the results of the first case could pass for those of the second.
    code->gameObject().SetActive(true);
    code->carCode.assign(3, CarProgram{});
    controls->levelSelectSlide->gameObject().SetActive(false);
    controls->levelPackSlide->gameObject().SetActive(false);
    controls->PlayNextLevel();
    const bool levelOpened = controls->levelSelectSlide->gameObject().ActiveSelf();
    const bool packsOpened = controls->levelPackSlide->gameObject().ActiveSelf();
    EXPECT_EQ(packsOpened, c.packs) << c.road;
    EXPECT_EQ(levelOpened, !c.packs) << c.road;
    EXPECT_EQ(builder->selectedRoad, c.roadAfter) << "the level selection moved on round its ring";
    EXPECT_TRUE(code->carCode.empty());
  }
}

// --- Pause and single steps, on a real road ------------------------------------------------

// Hashes the car's pose after every simulation step of the run, bit for bit.
class PoseTrace final : public Component {
 public:
  VOLTRIX_COMPONENT(PoseTrace)
  CarCode* runner = nullptr;
  // Compared only between runs traced by this class. It takes in every step and the timer, so its
  // values have nothing in common with the pinned goldens, which GoldenState reproduces.
  std::uint64_t hash = 1469598103934665603ull;
  int steps = 0;
  glm::vec3 lastPosition{0.0f};
  glm::quat lastRotation{1, 0, 0, 0};
  void FixedUpdate() override {
    // Counts just the steps in which the program drives a spawned car, so frames before the start
    // or after the freeze don't alter the hash or the count.
    if (!runner->playProgram || !runner->spawned || !runner->Enabled()) return;
    const VehicleController2* car = runner->controller.Get();
    const RigidBody* body = car ? car->thisRigid.Get() : nullptr;
    if (!body) return;
    const glm::vec3 p = body->Position();
    const glm::quat q = body->Rotation();
    lastPosition = p;
    lastRotation = q;
    const float values[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, runner->timer};
    unsigned char bytes[sizeof values];
    // Hashes the raw bytes of the floats, so a difference in the last bit counts, and even 0 and
    // −0 differ.
    std::memcpy(bytes, values, sizeof values);
    for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    ++steps;
  }
};

// Hash, steps and time are compared between two runs of RunReference; the golden can also be held
// against the pinned file.
struct TraceResult {
  std::uint64_t hash;
  int steps;
  float time;
  bool complete;
  /// The car's final state, hashed as the reference goldens hash it.
  std::string golden;
};

// FNV-1a over the floats' bytes, as the reference goldens hash the car's final state.
std::string GoldenState(const glm::vec3& p, const glm::quat& q) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const float value : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Takes the low byte first by shifting, so the result doesn't depend on the byte order of the
    // machine.
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (bits >> (8 * byte)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  // Sixteen digits and the terminating zero. The padding keeps leading zeros, as the goldens file
  // demands 16 digits.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The road's reference solution, run to its end; `interrupt` is called before every frame with
// the frame's number and may pause, step and resume.
TraceResult RunReference(const std::function<void(long, RunControls&)>& interrupt) {
  const GameContentRead read = LoadGameContent();
  EXPECT_TRUE(read.content) << read.error;
  // The store is declared before the engine and so outlives it: locals are destroyed in reverse
  // order.
  test::TrackerStore store;
  ScopedPrefs lent(store.Store());
  Engine engine;
  Physics::Install(engine);
  SceneManager::Register("Level", [](Scene&) {});
  SceneManager::LoadMain("Level");
  Time::SetFixedDeltaTime(read.content->programs.fixedStep);
  // A sped-up frame needs several steps at once: ×3.5 at 60 fps covers 0.058 s, two or three steps
  // of 0.02 s. The high limit leaves room for them.
  Time::SetMaxFixedStepsPerFrame(1000);
  const HeadlessGame game = ComposeHeadlessGame(*read.content);
  RunControls* controls = GameObject::Create("RunControls")->AddComponent<RunControls>();
  controls->tracker = game.tracker;
  controls->carCode = game.code;
  Slider* slider = GameObject::Create("Speed")->AddComponent<Slider>();
  slider->SetWholeNumbers(true);
  slider->SetRange(RunControls::kSliderMin, RunControls::kSliderMax);
  // Set without notifying, so preparing the slider doesn't count as a choice of speed. From the
  // next line on, SetValue changes the speed by itself, unlike in the fixture.
  slider->SetValueWithoutNotify(10.0f);
  slider->onValueChanged.AddBoundListener(controls, [](RunControls& c, float) { c.ChangeTimeScale(*c.timeSlider); });
  controls->timeSlider = slider;
  game.tracker->runControls = controls;
  PoseTrace* trace = GameObject::Create("Trace")->AddComponent<PoseTrace>();
  trace->runner = game.code;
  HeadlessDriver driver(engine, 60.0f);
  game.builder->gameObject().SetActive(true);
  game.code->gameObject().SetActive(true);
  driver.RunFrames(2);
  // The road index appears here, in the selection below and in PinnedGolden; the three must agree.
  const RoadContent& road = read.content->packs[0].roads[2];
  game.builder->selectedPack = 0;
  game.builder->selectedRoad = 2;
  game.catalogue->selectedVehicle = road.reference.vehicleIndex;
  game.code->carCode = ReadProgram(road.reference.program).commands;
  game.code->StartProgram();
  // To the judge's freeze, a step after the goal is met: the run's last step.
  for (long frame = 0; frame < 20000 && game.code->Enabled() && !game.tracker->failed; ++frame) {
    // Called before the frame, so a pause or a new speed already applies to the frame that
    // follows.
    interrupt(frame, *controls);
    driver.RunFrames(1);
  }
  Time::SetTimeScale(1.0f);
  return {trace->hash, trace->steps, game.tracker->timer, game.tracker->levelComplete,
          GoldenState(trace->lastPosition, trace->lastRotation)};
}

// The pinned golden of the road RunReference plays.
std::string PinnedGolden() {
  const ReferenceGoldensRead read = ReadReferenceGoldens(ReferenceGoldensFile());
  EXPECT_TRUE(read.error.empty()) << read.error;
  const GameContentRead content = LoadGameContent();
  // EXPECT_TRUE doesn't leave the function, and the ASSERT forms can't be used in one that returns
  // a value, so an early return guards the access below.
  if (!content.content) return {};
  const PackContent& pack = content.content->packs[0];
  for (const ReferenceGolden& g : read.goldens)
    if (g.pack == pack.objectName && g.road == pack.roads[2].name) return g.state;
  ADD_FAILURE() << "no golden for " << pack.roads[2].name;
  return {};
}

TEST(RunPause, APausedAndSteppedRunDrivesBitForBitAsOneLeftRunning) {
  const TraceResult plain = RunReference([](long, RunControls&) {});
  ASSERT_TRUE(plain.complete);
  ASSERT_GT(plain.steps, 100);
  int stepsWhilePaused = 0;
  const TraceResult interrupted = RunReference([&](long frame, RunControls& c) {
    if (frame == 70) c.Pause();
    // Paused for a while, then stepped one fixed step at a time, some frames apart.
    if (frame > 100 && frame < 160 && frame % 6 == 0) {
      // Happens at frames 102, 108 and so on up to 156: ten single steps within the first pause,
      // which lasts from frame 70 to 170.
      c.StepOnce();
      ++stepsWhilePaused;
    }
    if (frame == 170) c.Resume();
    if (frame == 200) c.Pause();
    if (frame == 230) c.Resume();
  });
  // Shows that the run lasted long enough to be stepped. A run that ended early would match the
  // plain one without testing anything.
  EXPECT_GT(stepsWhilePaused, 5);
  EXPECT_TRUE(interrupted.complete);
  EXPECT_EQ(interrupted.steps, plain.steps);
  // Exact equality is meant: the timer must add up the same steps, whatever happened between them.
  EXPECT_EQ(interrupted.time, plain.time);
  EXPECT_EQ(interrupted.hash, plain.hash);
  EXPECT_EQ(interrupted.golden, plain.golden);
}

TEST(RunPause, PausesAndStepsAtArbitraryPointsLeaveTheRunOnItsGolden) {
  const TraceResult plain = RunReference([](long, RunControls&) {});
  ASSERT_TRUE(plain.complete);
  // Seeded, so a failure names a reproducible schedule of pauses, steps and resumes.
  for (const unsigned seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    std::mt19937 draw(seed);
    int pauses = 0;
    const TraceResult run = RunReference([&](long, RunControls& c) {
      // One draw per frame decides everything. While running, 8 in 100 pause; while paused, 40 in
      // 100 step, 5 of these twice, and 9 in 100 resume. The generator's sequence is fixed by the
      // C++ standard, so a seed gives the same draws everywhere.
      const unsigned roll = draw() % 100;
      if (!c.Paused() && roll < 8) {
        c.Pause();
        // Pause does nothing when no run plays, so only a pause that took hold is counted.
        if (c.Paused()) ++pauses;
      } else if (c.Paused() && roll < 40) {
        c.StepOnce();
        if (roll < 5) c.StepOnce();  // two asked in one frame run in the next
      } else if (c.Paused() && roll > 90) {
        c.Resume();
      }
    });
    EXPECT_GT(pauses, 3);
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.steps, plain.steps);
    EXPECT_EQ(run.hash, plain.hash) << "every step on the way, bit for bit";
    EXPECT_EQ(run.golden, plain.golden);
  }
}

TEST(RunSpeed, EverySpeedOfTheSliderAndFastForwardDriveTheSameRun) {
  const TraceResult plain = RunReference([](long, RunControls&) {});
  ASSERT_TRUE(plain.complete);
  // Ties the comparison to the pinned file. Comparing runs with each other would miss a change
  // that moves all of them alike.
  EXPECT_EQ(plain.golden, PinnedGolden()) << "the run left running is the road's reference run";
  struct Case {
    const char* name;
    std::function<void(long, RunControls&)> change;
  };
  const Case cases[] = {
      {"a tenth", [](long frame, RunControls& c) { if (frame == 40) c.timeSlider->SetValue(1.0f); }},
      {"x0.7", [](long frame, RunControls& c) { if (frame == 40) c.timeSlider->SetValue(7.0f); }},
      {"x2.3", [](long frame, RunControls& c) { if (frame == 40) c.timeSlider->SetValue(23.0f); }},
      {"the slider's top", [](long frame, RunControls& c) { if (frame == 40) c.timeSlider->SetValue(RunControls::kSliderMax); }},
      {"moved during the run",
       [](long frame, RunControls& c) {
         // Runs through slider values from 1 to 40: frame 17 gives 1 + 119 % 40 = 40, or ×4, and
         // frame 40 gives 1 + 280 % 40 = 1, or ×0.1.
         if (frame == 40 || frame % 17 == 0) c.timeSlider->SetValue(static_cast<float>(1 + (frame * 7) % 40));
       }},
      {"automatic fast-forward", [](long frame, RunControls& c) { if (frame == 0) c.ToggleFF(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TraceResult run = RunReference(c.change);
    EXPECT_TRUE(run.complete);
    EXPECT_EQ(run.steps, plain.steps);
    EXPECT_EQ(run.time, plain.time);
    EXPECT_EQ(run.hash, plain.hash);
    EXPECT_EQ(run.golden, plain.golden);
  }
}

TEST(RunSpeed, TheCaptionShowsTheSpeedInTenths) {
  EXPECT_EQ(RunControls::SpeedText(1.0f), "Speed ×1");
  EXPECT_EQ(RunControls::SpeedText(0.1f), "Speed ×0.1");
  EXPECT_EQ(RunControls::SpeedText(3.5f), "Speed ×3.5");
  // Float speeds carry rounding noise, which the caption must not show.
  EXPECT_EQ(RunControls::SpeedText(2.3000002f), "Speed ×2.3");
}

TEST_F(RunControlsTest, PausingStopsTheStepsAndKeepsTheSpeedForLater) {
  controls->ToggleFF();
  // The change lies at 2 s. The frames played here must stay short of it, or fast-forward would
  // end and Resume could not bring back ×3.5.
  PlayCommands({2.0f, 3.0f}, 1);
  driver.RunFrames(2);
  controls->Pause();
  const long before = Time::FixedStepCount();
  driver.RunFrames(20);
  EXPECT_EQ(Time::FixedStepCount(), before) << "nothing steps while paused";
  controls->StepOnce();
  // Three frames for one requested step: the request is used up by the first step and doesn't
  // repeat.
  driver.RunFrames(3);
  EXPECT_EQ(Time::FixedStepCount(), before + 1) << "one step asked, one step run";
  controls->Resume();
  EXPECT_EQ(Time::TimeScale(), 3.5f);
}

TEST_F(RunControlsTest, APauseHoldsOnlyWhileItsRunPlaysAndKeepsTheSlidersChoice) {
  controls->Pause();
  EXPECT_FALSE(controls->Paused()) << "nothing plays: nothing to pause";
  PlayCommands({2.0f, 3.0f}, -1);
  driver.RunFrames(2);
  controls->Pause();
  ASSERT_TRUE(controls->Paused());
  // The slider moved while paused: the speed waits for the pause to end.
  slider->SetValue(25.0f);
  controls->ChangeTimeScale(*slider);
  // The new choice is remembered as 2.5 while the scale stays 0; applying it at once would set the
  // paused run going.
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_EQ(tracker->lastSetTime, 2.5f);
  controls->Resume();
  EXPECT_EQ(Time::TimeScale(), 2.5f);
  // A run stopped during a pause ends the pause; the stop's normal speed stands.
  controls->Pause();
  code->StopProgram();
  // The controls notice the stopped run in their own update, so the pause ends a frame later.
  driver.RunFrames(1);
  EXPECT_FALSE(controls->Paused());
  EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(RunControlsTest, TheScenesMenusTakeThePlayerOnFromAFinishedRoad) {
  FakeAdverts adverts;
  ScopedAdverts installed(adverts);
  std::vector<bool> asked;
  // With a listener on nextRoad the controls just report whether the pack is finished. No
  // selection or panels are set here, unlike in the test where the controls open them themselves.
  controls->nextRoad.AddListener([&](bool packs) { asked.push_back(packs); });
  for (const int road : {0, 1}) {
    builder->selectedRoad = road;
    controls->PlayNextLevel();
  }
  EXPECT_EQ(asked, (std::vector<bool>{false, true})) << "the pack selection after the pack's last road only";
  EXPECT_EQ(builder->selectedRoad, 1) << "the menus move the selection, not the controls";
}

}  // namespace
}  // namespace voltrix
