// The award step as the player sees and hears it: the win sound, the result screen starting
// from the level selection's goal lines and icons, each new award revealed half a second apart
// with a rising ding, its colours and its pulse, and the way on shown once all is told.
#include <algorithm>
#include <cmath>

#include "runs/tests/tracker_fixture.h"

#include "platform/audio/audio_source.h"
#include "platform/widgets/ui_image.h"
#include "runs/level_select.h"
#include "effects/pulse_ui.h"

namespace voltrix::test {
namespace {

constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kGreyText{0.4f, 0.4f, 0.45f, 1};
constexpr glm::vec4 kGreyIcon{0.25f, 0.25f, 0.25f, 0.5f};
constexpr glm::vec4 kGold{1.0f, 0.82f, 0.2f, 1};
// Frames of the 0.5 s pause at the fixture's 50 frames per second.
constexpr int kPauseFrames = 25;

// At 1000 samples a second, 0.8 s becomes 800 zero samples. The tests use only a clip's length and
// which clip it is, so silence is enough.
AudioClipPtr Silence(const char* name, float seconds) {
  return AudioClip::Create(name, 1000, std::vector<float>(static_cast<std::size_t>(seconds * 1000.0f), 0.0f));
}

// What happened in one award step, frame by frame from the frame in which it began.
struct Reveal {
  // Counted from the start of the award step; -1 means the line was never seen turning white,
  // either because it stayed grey or because it was lit from the start.
  int frame = -1;
  float pitch = 0.0f;
  bool soundRestarted = false;
  bool pulsed = false;
  bool twinLit = false;
};
struct Timeline {
  Reveal reveals[3];
  // Stays -1 until the next button is seen active, which is also what keeps the loop in Watch
  // going.
  int nextShownFrame = -1;
  bool soundEverPlayed = false;
};

// The run tracker with the whole result screen: goal lines, award icons, pulses, sounds, the
// next button, and a level selection showing the played road.
class AwardReveals : public TrackerWorld {
 protected:
  AwardReveals() {
    builder->goalTypes[0].stopTime = 0.0f;
    Goal({0, 0, 0});

    GameObject* selectObject = GameObject::Create("LevelSelect");
    selection = selectObject->AddComponent<LevelSelect>();
    // The selection and the tracker share one builder, so the selection describes the road that is
    // being played.
    selection->trackBuilder = builder;
    for (Handle<Text>* line : {&selection->completeGoal, &selection->timeGoal, &selection->commandGoal})
      *line = GameObject::Create("SelectLine", &selectObject->transform())->AddComponent<Text>();
    selection->completeGoal->text = "Complete the road";
    for (Handle<UiImage>* icon : {&selection->award1, &selection->award2, &selection->award3})
      *icon = GameObject::Create("SelectAward", &selectObject->transform())->AddComponent<UiImage>();
    selection->noAwardTextColor = kGreyText;
    selection->noAwardColor = kGreyIcon;
    selection->awardColor = kGold;
    tracker->levelSelect = selection;

    GameObject* result = GameObject::Create("ResultScreen");
    for (Handle<Text>* line : {&tracker->completeGoal, &tracker->timeGoal, &tracker->commandGoal})
      *line = GameObject::Create("ResultLine", &result->transform())->AddComponent<Text>();
    for (Handle<UiImage>* icon : {&tracker->award1, &tracker->award2, &tracker->award3})
      *icon = GameObject::Create("ResultAward", &result->transform())->AddComponent<UiImage>();
    for (Handle<PulseUI>* pulse : {&tracker->pulseComplete, &tracker->pulseTime, &tracker->pulseCommands}) {
      PulseUI* p = GameObject::Create("Pulse", &result->transform())->AddComponent<PulseUI>();
      GameObject* glow = GameObject::Create("Glow", &p->transform());
      p->pulseImage = glow->AddComponent<UiImage>();
      // 0.3 s is 15 frames, less than the 25 between two reveals.
      p->animTime = 0.3f;
      glow->SetActive(false);  // a pulse shows it, then hides it again
      *pulse = p;
    }
    tracker->completeSound = GameObject::Create("CompleteSound")->AddComponent<AudioSource>();
    tracker->winLoseSounds = GameObject::Create("WinLoseSounds")->AddComponent<AudioSource>();
    // Has to follow the assignment of completeSound, because it also gives that source a clip when
    // it has none.
    tracker->UseDefaultSounds();
    tracker->nextButton = GameObject::Create("NextButton", &result->transform());
    tracker->newTime = GameObject::Create("NewTime", &result->transform());
    tracker->newCommands = GameObject::Create("NewCommands", &result->transform());
    // Both markers start hidden, so finding one active later shows that the award step turned it
    // on.
    tracker->newTime->SetActive(false);
    tracker->newCommands->SetActive(false);
    driver.RunFrames(1);  // the level selection fills itself
  }

  // This and the next four accessors share one index order: 0 for completion, 1 for time, 2 for
  // commands. An index i therefore means the same award on both screens and among the pulses.
  const Handle<Text>& ResultLine(int i) const {
    return i == 0 ? tracker->completeGoal : i == 1 ? tracker->timeGoal : tracker->commandGoal;
  }
  const Handle<Text>& SelectLine(int i) const {
    return i == 0 ? selection->completeGoal : i == 1 ? selection->timeGoal : selection->commandGoal;
  }
  const Handle<UiImage>& ResultIcon(int i) const {
    return i == 0 ? tracker->award1 : i == 1 ? tracker->award2 : tracker->award3;
  }
  const Handle<UiImage>& SelectIcon(int i) const {
    return i == 0 ? selection->award1 : i == 1 ? selection->award2 : selection->award3;
  }
  const Handle<PulseUI>& Pulse(int i) const {
    return i == 0 ? tracker->pulseComplete : i == 1 ? tracker->pulseTime : tracker->pulseCommands;
  }

  /// Starts a run of `commands` commands whose time reads `time`, up to the frame in which the
  /// award step begins (the next button goes).
  void FinishRun(float time, int commands) {
    Play(commands);
    code->spawned = false;  // the timer stays where the test puts it
    code->timer = time;
    // The button going inactive marks the start of the step only if it was active before, so a
    // test with two runs watches the first to its end. A failed assertion here leaves this helper
    // only, and the test goes on.
    ASSERT_TRUE(driver.RunUntil([&] { return !tracker->nextButton->ActiveSelf(); }, 20));
  }

  /// Runs the award step to its end, noting the frame of each reveal and what it showed.
  Timeline Watch() {
    Timeline t;
    bool lit[3];
    // Lines that are white already count as told, so only a change to white during the step is
    // recorded as a reveal.
    for (int i = 0; i < 3; ++i) lit[i] = ResultLine(i)->color == kWhite;
    // Frame 0 is looked at before any frame is run. The limit of 125 frames leaves room beyond the
    // longest step, three reveals and a last pause, which takes 100.
    for (int frame = 0; frame <= 5 * kPauseFrames && t.nextShownFrame < 0; ++frame) {
      // The source and the lines are dereferenced without a check, so Watch can be used only while
      // the displays are set.
      AudioSource& sound = *tracker->completeSound.Get();
      t.soundEverPlayed = t.soundEverPlayed || sound.IsPlaying();
      for (int i = 0; i < 3; ++i) {
        if (lit[i] || ResultLine(i)->color != kWhite) continue;
        lit[i] = true;
        Reveal& r = t.reveals[i];
        r.frame = frame;
        r.pitch = sound.Pitch();
        // A position under a millisecond means the ding began anew in this very frame; a ding
        // still sounding from the previous reveal would be about half a second in.
        r.soundRestarted = sound.IsPlaying() && sound.PlaybackTime() < 0.001;
        r.pulsed = Pulse(i)->pulseImage->gameObject().ActiveSelf();
        // Read in the same frame as the line's change, so an icon or a level selection line that
        // lit even one frame later would leave this false.
        r.twinLit = SelectLine(i)->color == kWhite && SelectIcon(i)->color == kGold && ResultIcon(i)->color == kGold;
      }
      // Seeing the button ends the loop without running another frame, so the test finds the scene
      // as it was in that frame.
      if (tracker->nextButton->ActiveSelf()) t.nextShownFrame = frame;
      else driver.RunFrames(1);
    }
    return t;
  }

  LevelSelect* selection = nullptr;
};

TEST_F(AwardReveals, ResultScreenStartsFromTheLevelSelectionsLinesAndIcons) {
  ASSERT_TRUE(store.Store().SetInt("P1R1Complete", 1));
  // The selection filled itself in the constructor, before the record was stored, so it has to
  // read the store again to light the first line.
  selection->SetInfo();
  // 12 s misses the 10 s goal. Three commands do earn the command award, but its reveal is still
  // 25 frames away when the colours are checked, so that line is expected grey.
  FinishRun(12.0f, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(ResultLine(i)->text, SelectLine(i)->text);
    EXPECT_EQ(ResultLine(i)->color, i == 0 ? kWhite : kGreyText);
    EXPECT_EQ(ResultIcon(i)->color, i == 0 ? kGold : kGreyIcon);
  }
  EXPECT_EQ(tracker->timeGoal->text, "Beat a time of <color=#FFD038>10.00s</color>");
  EXPECT_EQ(tracker->countDown->text, "");
  EXPECT_EQ(tracker->winLoseSounds->LastOneShot(), tracker->winClip);
  EXPECT_FLOAT_EQ(tracker->winLoseSounds->LastOneShotScale(), 0.5f);
}

TEST_F(AwardReveals, FirstRunRevealsAllThreeHalfASecondApartRisingInPitch) {
  FinishRun(7.5f, 3);
  const Timeline t = Watch();
  const float pitches[] = {1.0f, 1.5f, 2.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("award " + std::to_string(i + 1));
    const Reveal& r = t.reveals[i];
    // The reveals fall on frames 25, 50 and 75, give or take one, because a pause comes before
    // each of them, the first included.
    EXPECT_NEAR(r.frame, (i + 1) * kPauseFrames, 1);
    EXPECT_FLOAT_EQ(r.pitch, pitches[i]);
    EXPECT_TRUE(r.soundRestarted);
    EXPECT_TRUE(r.pulsed);
    EXPECT_TRUE(r.twinLit) << "the level selection and the icons light with the line";
  }
  // One more pause follows the last reveal: 75 + 25 = 100.
  EXPECT_NEAR(t.nextShownFrame, 4 * kPauseFrames, 1);
  EXPECT_TRUE(tracker->awardStepDone);
  EXPECT_TRUE(tracker->newTime->ActiveSelf());
  EXPECT_TRUE(tracker->newCommands->ActiveSelf());
}

TEST_F(AwardReveals, OnlyTheNewAwardsAreRevealed) {
  // Completed before, slower than the goal and with too many commands: the time goal now.
  ASSERT_TRUE(store.Store().SetInt("P1R1Complete", 1));
  // The selection must light only the completion line here, so this value also checks that a
  // stored 2 does not pass for a held award.
  ASSERT_TRUE(store.Store().SetInt("P1R1commandAward", 2));  // not exactly 1: still open
  selection->SetInfo();
  FinishRun(9.0f, 7);
  const Timeline t = Watch();
  EXPECT_EQ(t.reveals[0].frame, -1) << "already lit from the level selection, not revealed";
  EXPECT_NEAR(t.reveals[1].frame, kPauseFrames, 1);
  // The time award raises the pitch by 0.5 from 1 even when no completion ding came before it, so
  // a lone time award sounds at 1.5.
  EXPECT_FLOAT_EQ(t.reveals[1].pitch, 1.5f);
  EXPECT_TRUE(t.reveals[1].twinLit);
  EXPECT_EQ(t.reveals[2].frame, -1);
  EXPECT_EQ(tracker->commandGoal->color, kGreyText);
  EXPECT_EQ(tracker->award3->color, kGreyIcon);
  // One pause before the only reveal and one after it make 50 frames; awards that are not new take
  // no time.
  EXPECT_NEAR(t.nextShownFrame, 2 * kPauseFrames, 1);
}

TEST_F(AwardReveals, EachAwardStepStartsTheDingAgainAtPitchOne) {
  FinishRun(7.5f, 7);  // completion and time: the ding ends the step raised
  (void)Watch();
  FinishRun(9.0f, 3);  // the command goal only
  const Timeline t = Watch();
  EXPECT_NEAR(t.reveals[2].frame, kPauseFrames, 1);
  // The first run left the pitch at 1.5. Carried over, the command award would raise it to 2.0;
  // 1.5 shows that the step went back to 1 first.
  EXPECT_FLOAT_EQ(t.reveals[2].pitch, 1.5f);
}

TEST_F(AwardReveals, LaterFasterRunShowsTheNewTimeAloneForHalfASecond) {
  FinishRun(7.5f, 3);
  (void)Watch();
  // The first run turned both markers on and may have left the ding playing. They are reset so
  // that what is seen below can come only from the second run.
  tracker->newTime->SetActive(false);
  tracker->newCommands->SetActive(false);
  tracker->completeSound->Stop();

  // 6.25 s beats the stored 7.5 s, while 4 commands do not beat the stored 3, so only the time
  // marker may appear.
  FinishRun(6.25f, 4);
  const Timeline t = Watch();
  for (const Reveal& r : t.reveals) EXPECT_EQ(r.frame, -1);
  EXPECT_FALSE(t.soundEverPlayed);
  // With no award to reveal, the single pause is the one for the new best time.
  EXPECT_NEAR(t.nextShownFrame, kPauseFrames, 1);
  EXPECT_TRUE(tracker->newTime->ActiveSelf());
  EXPECT_FALSE(tracker->newCommands->ActiveSelf());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ResultLine(i)->color, kWhite);
    EXPECT_EQ(ResultIcon(i)->color, kGold);
  }
  // The total stays at the three awards of the first run, since a better time on a road whose
  // awards are all held adds none.
  EXPECT_EQ(store.Store().GetInt("Awards"), 3);
}

TEST_F(AwardReveals, WithoutTheDisplaysTheStepStillGrantsAndTimesTheSame) {
  // The headless run leaves every display unset.
  tracker->levelSelect = nullptr;
  for (Handle<Text>* line : {&tracker->completeGoal, &tracker->timeGoal, &tracker->commandGoal}) *line = nullptr;
  for (Handle<UiImage>* icon : {&tracker->award1, &tracker->award2, &tracker->award3}) *icon = nullptr;
  for (Handle<PulseUI>* pulse : {&tracker->pulseComplete, &tracker->pulseTime, &tracker->pulseCommands})
    *pulse = nullptr;
  tracker->completeSound = nullptr;
  tracker->winLoseSounds = nullptr;
  // FinishRun still works because the next button, which it watches, is left set.
  FinishRun(7.5f, 3);
  // 98 frames fall just short of the 100 that three reveals and the last pause take, and three
  // more pass it, the same timing as with the displays.
  driver.RunFrames(4 * kPauseFrames - 2);
  EXPECT_FALSE(tracker->awardStepDone);
  driver.RunFrames(3);
  EXPECT_TRUE(tracker->awardStepDone);
  EXPECT_EQ(store.Store().GetInt("Awards"), 3);
}

TEST_F(AwardReveals, NewVehicleSoundWaitsForTheWinSoundToEnd) {
  tracker->winClip = Silence("Win", 0.8f);
  tracker->newCarClip = Silence("NewCar", 0.3f);
  // The two lists are matched by position: a total of 3 awards unlocks vehicle 2, and this run
  // earns exactly three.
  tracker->vehicleAwardUnlocks = {3};
  tracker->vehiclesToUnlock = {2};
  FinishRun(7.5f, 3);
  EXPECT_EQ(tracker->winLoseSounds->LastOneShot(), tracker->winClip);
  ASSERT_TRUE(driver.RunUntil([&] { return tracker->awardStepDone; }, 5 * kPauseFrames));
  EXPECT_EQ(tracker->unlockedVehicles, std::vector<int>{2});
  driver.RunFrames(38);  // 0.76 s of the win clip's 0.8
  EXPECT_EQ(tracker->winLoseSounds->LastOneShot(), tracker->winClip);
  // 42 frames make 0.84 s, just past the clip's 0.8. The wait is counted from the end of the award
  // step, not from the frame in which the win sound began.
  driver.RunFrames(4);
  EXPECT_EQ(tracker->winLoseSounds->LastOneShot(), tracker->newCarClip);
  EXPECT_FLOAT_EQ(tracker->winLoseSounds->LastOneShotScale(), 0.5f);
}

struct DelayCase {
  float winSeconds;
  int silentFrames;  // frames after which the clip has not started yet
};

TEST_F(AwardReveals, PlaySoundAfterWaitsAsLongAsTheWinClipLasts) {
  const AudioClipPtr fanfare = Silence("Fanfare", 0.2f);
  // At 50 frames per second 0.3 s is 15 frames and 1.5 s is 75, so each case looks one frame
  // before the end and again one frame after it.
  for (const DelayCase c : {DelayCase{0.3f, 14}, DelayCase{1.5f, 74}}) {
    SCOPED_TRACE(c.winSeconds);
    tracker->winClip = Silence("Win", c.winSeconds);
    // Makes the win clip the last one played again; in the second case the fanfare of the first
    // would otherwise still be there and fail the check for silence.
    tracker->winLoseSounds->PlayOneShot(tracker->winClip);
    tracker->StartRoutine(tracker->PlaySoundAfter(fanfare));
    driver.RunFrames(c.silentFrames);
    EXPECT_NE(tracker->winLoseSounds->LastOneShot(), fanfare);
    driver.RunFrames(2);
    EXPECT_EQ(tracker->winLoseSounds->LastOneShot(), fanfare);
  }
}

TEST_F(AwardReveals, PlaySoundAfterWithoutAWinClipPlaysAtOnce) {
  tracker->winClip = nullptr;
  const AudioClipPtr fanfare = Silence("Fanfare", 0.2f);
  // With no win clip there is no length to wait for, so one frame is enough for the fanfare to
  // start.
  tracker->StartRoutine(tracker->PlaySoundAfter(fanfare));
  driver.RunFrames(1);
  EXPECT_EQ(tracker->winLoseSounds->LastOneShot(), fanfare);
}

TEST_F(AwardReveals, DefaultSoundsFillOnlyWhatTheSceneLeftUnset) {
  const AudioClipPtr own = Silence("Own", 0.4f);
  tracker->winClip = own;
  // The fixture has already filled these in, so they are cleared to give the call something to
  // fill.
  tracker->newCarClip = nullptr;
  tracker->completeSound->clip = nullptr;
  tracker->UseDefaultSounds();
  EXPECT_EQ(tracker->winClip, own);
  ASSERT_TRUE(tracker->newCarClip);
  ASSERT_TRUE(tracker->completeSound->clip);
  EXPECT_NE(tracker->newCarClip, tracker->completeSound->clip);
}

TEST(AwardSounds, ClipsAreLoudEnoughAndStartAndEndWithoutAClick) {
  struct Case {
    const char* name;
    AudioClipPtr clip;
    double minSeconds, maxSeconds;
  };
  for (const Case& c : {Case{"win", SynthWinJingle(), 0.6, 1.2}, Case{"new car", SynthNewCarFanfare(), 0.8, 1.6},
                        Case{"ding", SynthAwardDing(), 0.2, 0.5}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.clip);
    EXPECT_GE(c.clip->Length(), c.minSeconds);
    EXPECT_LE(c.clip->Length(), c.maxSeconds);
    const std::vector<float>& s = c.clip->Samples();
    float peak = 0.0f;
    // The absolute value makes a negative swing count as much as a positive one. A peak above 1
    // would leave the range of a float sample.
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.5f);
    EXPECT_LE(peak, 1.0f);
    // A first or last sample far from zero would be a sudden jump against the silence around the
    // clip, which is heard as a click.
    EXPECT_LT(std::abs(s.front()), 0.01f);
    EXPECT_LT(std::abs(s.back()), 0.01f);
  }
  // Compares the samples of two separate calls, so a synthesis that used random numbers or kept
  // state between calls would fail.
  EXPECT_EQ(SynthWinJingle()->Samples(), SynthWinJingle()->Samples()) << "the same on every call";
}

}  // namespace
}  // namespace voltrix::test
