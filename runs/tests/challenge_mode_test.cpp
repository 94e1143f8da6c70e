/*
 * Plays the timed challenge from its clock through its stored result and award reveal to a retry
 * behind a rewarded advert. The fixture joins a ChallengeMode to the tracker and program editor of
 * its base world, and the tests then step frames and watch the shared fields and the store. An
 * ending takes the tracker's failed flag and timer and the program's length, writes them as texts,
 * adds awards and raises endDone once the reveal is over. The day in LastPlayedChallenge must be
 * stored before an ending, since it decides whether an attempt counts as the day's first.
 */
#include "runs/challenge_mode.h"

#include "platform/audio/audio_source.h"
#include "platform/device/adverts.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "runs/level_select.h"
#include "runs/tests/menu_fixture.h"
#include "runs/tests/tracker_fixture.h"
#include "services/ads.h"

namespace voltrix {
namespace {

constexpr glm::vec4 kAwardColor{1.0f, 0.8f, 0.1f, 1.0f};
constexpr glm::vec4 kUnlit{0.3f, 0.3f, 0.3f, 1.0f};

class ChallengeTest : public test::TrackerWorld {
 protected:
  ChallengeTest() {
    challenge = GameObject::Create("Challenge")->AddComponent<ChallengeMode>();
    challenge->tracker = tracker;
    challenge->carCode = code;
    challenge->trackBuilder = builder;
    challenge->challengeTime = 60;
    challenge->challengeTimerText = GameObject::Create("Clock")->AddComponent<Text>();
    challenge->beeper = test::JingleSource();
    challenge->UseDefaultSounds();
    challenge->beeper->clip = SynthClockBeep();
    LevelSelect* selection = GameObject::Create("LevelSelect")->AddComponent<LevelSelect>();
    selection->awardColor = kAwardColor;
    challenge->levelSelect = selection;
    // The two arrays run in parallel: entry i names the fixture's pointer and the component's
    // handle for the same icon, so the loop fills both.
    UiImage** icons[] = {&icon1, &icon2, &icon3, &icon4};
    Handle<UiImage>* fields[] = {&challenge->challengeAward1, &challenge->challengeAward2,
                                 &challenge->challengeAward3, &challenge->challengeAward4};
    for (int i = 0; i < 4; ++i) {
      *icons[i] = GameObject::Create("Award")->AddComponent<UiImage>();
      (*icons[i])->color = kUnlit;
      *fields[i] = *icons[i];
    }
    tracker->completeSound = test::JingleSource();
    tracker->time = GameObject::Create("Time")->AddComponent<Text>();
    tracker->commands = GameObject::Create("Commands")->AddComponent<Text>();
    // The tracker and the challenge point at each other. Through this link a run finished by the
    // tracker can end the challenge without the test calling EndChallenge.
    tracker->challenge = challenge;
    code->challengeMode = true;
    driver.RunFrames(1);
  }
  // ASSERT_TRUE needs a function returning void, and a failure here leaves this helper only, not
  // the test that called it.
  void Store(const std::string& key, const std::string& value) { ASSERT_TRUE(store.Store().SetString(key, value)); }
  std::string Stored(const std::string& key) { return store.Store().GetString(key); }
  // The challenge's end after a run that failed or not, to the end of its reveal.
  int End(bool failed, float time = 42.5f, int commands = 3) {
    // An earlier ending may have left icons lit, so they are dimmed again to show what this one
    // lights.
    for (UiImage* icon : {icon1, icon2, icon3, icon4}) icon->color = kUnlit;
    tracker->failed = failed;
    tracker->timer = time;
    // Just the number of commands matters here: three empty ones are stored as "3".
    code->carCode.assign(static_cast<std::size_t>(commands), CarProgram{});
    // The total is taken before the ending, so the result is this attempt's gain and not the sum
    // of earlier attempts.
    const int before = store.Store().GetInt("Awards");
    challenge->EndChallenge();
    EXPECT_TRUE(driver.RunUntil([&] { return challenge->endDone; }, 200));
    // Without this reset the next call would find the old flag set and return before its own
    // reveal had ended.
    challenge->endDone = false;
    return store.Store().GetInt("Awards") - before;
  }

  ChallengeMode* challenge = nullptr;
  UiImage *icon1 = nullptr, *icon2 = nullptr, *icon3 = nullptr, *icon4 = nullptr;
};

TEST_F(ChallengeTest, TheClockBeepsAtNineToOneBuzzesAtZeroAndThenForcesAnEmptyProgram) {
  code->carCode.clear();
  challenge->StartChallengeMode();
  EXPECT_EQ(challenge->challengeTimerText->text, "60s");
  EXPECT_TRUE(challenge->challengeMode);
  const AudioSource& beeper = *challenge->beeper;
  std::vector<int> beepsAt;
  int buzzerAt = -1;
  bool wasPlaying = false;
  double wasAt = 0.0;
  long frames = 0;
  // Fast-forward does not stretch the clock: it runs on real time.
  Time::SetTimeScale(3.5f);
  // About 3014 frames are expected, so 4000 leaves room and still ends the loop if the clock never
  // runs out.
  while (!challenge->forceChallengeComplete && frames < 4000) {
    driver.RunFrames(1);
    ++frames;
    // A beep counts as new when playback starts, or when its position jumps back because the clip
    // was restarted while still playing.
    if (beeper.IsPlaying() && (!wasPlaying || beeper.PlaybackTime() < wasAt)) beepsAt.push_back(challenge->lastRoundedTime);
    // The last one-shot stays readable after it is played, so the check for a negative value keeps
    // the first second at which the buzzer was seen.
    if (buzzerAt < 0 && beeper.LastOneShot() == challenge->buzzer) buzzerAt = challenge->lastRoundedTime;
    wasPlaying = beeper.IsPlaying();
    wasAt = beeper.PlaybackTime();
    // The timer counts up while the text counts down. Below 50 more than 10 of the 60 seconds are
    // left, and the text must still be white.
    if (challenge->challengeTimer < 50.0f) {
      ASSERT_EQ(challenge->challengeTimerText->color, glm::vec4(1.0f));
    }
  }
  Time::SetTimeScale(1.0f);
  EXPECT_EQ(beepsAt, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(buzzerAt, 0);
  EXPECT_EQ(beeper.LastOneShotScale(), 0.5f);
  EXPECT_EQ(challenge->challengeTimerText->color, challenge->challengeWarningColor);
  // 1 s of game time before the clock counts (0.29 s at 3.5 times), then its 60 real seconds,
  // at 50 frames a second.
  EXPECT_NEAR(static_cast<double>(frames), (60.0 + 1.0 / 3.5) * 50.0, 2.0);
  // Either flag will do, as the start may be under way or already over when the loop ends.
  EXPECT_TRUE(code->startingGame || code->playProgram) << "the empty program was started";
}

TEST_F(ChallengeTest, TheClockStopsWhenTheRunMeetsItsGoal) {
  challenge->StartChallengeMode();
  driver.RunSeconds(10.0f);
  tracker->levelComplete = true;
  const float stoppedAt = challenge->challengeTimer;
  // 10 and 60 seconds together pass the 60-second limit, so a clock that still ran would have
  // forced the end.
  driver.RunSeconds(60.0f);
  EXPECT_EQ(challenge->challengeTimer, stoppedAt);
  EXPECT_FALSE(challenge->forceChallengeComplete);
}

TEST_F(ChallengeTest, AwardsOfAttemptsOnOneDay) {
  struct Attempt {
    bool failed;
    int gained;
    const char* time;
  };
  struct Day {
    std::vector<Attempt> attempts;
  };
  const Day days[] = {
      // A failed first attempt gives 1 and stores DNF; a successful retry then 3.
      {{{true, 1, "DNF"}, {false, 3, "42.50s"}}},
      // A first success gives 4, a successful retry nothing, a failed retry stores DNF and the
      // next success gives 3 again.
      {{{false, 4, "42.50s"}, {false, 0, "42.50s"}, {true, 0, "DNF"}, {false, 3, "42.50s"}}},
  };
  int day = 1;
  for (const Day& d : days) {
    // Each day gets a new identifier, "1:3" and then "2:3". It differs from the last completed
    // one, so the next attempt is a first attempt although both days share one store.
    Store("LastPlayedChallenge", std::to_string(day++) + ":3");
    for (const Attempt& a : d.attempts) {
      EXPECT_EQ(End(a.failed), a.gained);
      EXPECT_EQ(Stored("ChallengeTime"), a.time);
      EXPECT_EQ(Stored("ChallengeCommands"), a.failed ? "DNF" : "3");
      EXPECT_EQ(Stored("LastCompletedChallenge"), Stored("LastPlayedChallenge"));
      EXPECT_EQ(tracker->time->text, a.time);
    }
  }
}

// The second ending is a retry after a failure on the same day. It adds just 3 awards to the
// total, yet the reveal lights all four icons.
TEST_F(ChallengeTest, TheRevealLightsOneAwardForAFailureAndFourForASuccess) {
  Store("LastPlayedChallenge", "5:3");
  End(true);
  EXPECT_EQ(icon1->color, kAwardColor);
  for (UiImage* icon : {icon2, icon3, icon4}) EXPECT_EQ(icon->color, kUnlit);
  EXPECT_EQ(tracker->completeSound->Pitch(), 1.0f);
  End(false);
  for (UiImage* icon : {icon1, icon2, icon3, icon4}) EXPECT_EQ(icon->color, kAwardColor);
  EXPECT_EQ(tracker->completeSound->Pitch(), 2.5f) << "each success award rings higher";
  EXPECT_EQ(Time::TimeScale(), 1.0f);
}

TEST_F(ChallengeTest, APendingFailureAtSuccessStillEndsAsDNF) {
  Store("LastPlayedChallenge", "5:3");
  challenge->StartChallengeMode();
  // The long message time holds back the failure's own ending, so the one seen here comes from the
  // completed hold. The failed flag must still win and give DNF with a single award.
  tracker->failedMessageTime = 100.0f;
  GameObject* wheel = Goal({0, 0, 0});
  Play(2);
  driver.RunFrames(3);
  // Seen as remains for one step: "Target Destroyed" is raised and its end left pending, while
  // the wheel stays in the zone and the hold completes.
  wheel->tag = "Remains";
  driver.RunFrames(1);
  wheel->tag = "Wheel";
  ASSERT_TRUE(tracker->failed);
  EXPECT_TRUE(driver.RunUntil([&] { return challenge->endDone; }, 400));
  EXPECT_EQ(Stored("ChallengeTime"), "DNF");
  EXPECT_EQ(store.Store().GetInt("Awards"), 1);
}

class ChallengeRetryTest : public ChallengeTest {
 protected:
  ChallengeRetryTest() {
    fake.SetReady("rewardedVideo", true);
    ads = GameObject::Create("Ads")->AddComponent<Ads>();
    challenge->ads = ads;
    driver.RunFrames(1);
  }
  // The order of these members matters. The fake must exist before it is installed, and both are
  // ready before the constructor body adds the Ads component. On destruction the fake is
  // uninstalled before it goes away.
  FakeAdverts fake;
  ScopedAdverts installed{fake};
  Ads* ads = nullptr;
};

TEST_F(ChallengeRetryTest, ASkippedRewardedAdvertWithholdsTheRetry) {
  // 99 is far from a fresh clock, so a restart would show at once. The three commands serve the
  // same purpose for the program.
  challenge->challengeTimer = 99.0f;
  code->carCode.assign(3, CarProgram{});
  challenge->RetryChallenge();
  EXPECT_EQ(fake.shown, std::vector<std::string>{"rewardedVideo"});
  driver.RunFrames(5);
  EXPECT_EQ(challenge->challengeTimer, 99.0f) << "waits while the advert is up";
  fake.End(AdResult::Skipped);
  driver.RunFrames(2);
  EXPECT_EQ(challenge->challengeTimer, 99.0f);
  EXPECT_EQ(code->carCode.size(), 3u);

  // The skipped advert must not block a second request. This time the advert finishes, and the
  // same two frames are enough for the clock and program to be reset.
  challenge->RetryChallenge();
  fake.End(AdResult::Finished);
  driver.RunFrames(2);
  EXPECT_LT(challenge->challengeTimer, 1.0f) << "a fresh clock";
  EXPECT_TRUE(code->carCode.empty()) << "and an empty program";
  EXPECT_EQ(challenge->challengeTimerText->text, "60s");
}

}  // namespace
}  // namespace voltrix
