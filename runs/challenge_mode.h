#pragma once
// A challenge: one road against a clock that counts down in real time while the player writes
// the program and while it runs. The last ten seconds turn the clock to its warning colour with
// a beep each second and a buzzer at zero; then the program is started (an empty one if need
// be) or left running, and that run's outcome is final. The first finished attempt of a
// challenge earns 1 award and a success 3 more, unless a success was already stored; the result
// screen reveals them one by one. A retry, behind a rewarded advert, starts a fresh clock with
// an empty program.
#include <string>

#include <glm/glm.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace voltrix {

class Ads;
class AudioSource;
class CarCode;
class GameTracker;
class LevelSelect;
class PulseUI;
class Text;
class TrackBuilder;
class UiImage;

/// The challenge side of the level screen.
class ChallengeMode final : public Component {
 public:
  VOLTRIX_COMPONENT(ChallengeMode)
  ChallengeMode() = default;
  ChallengeMode(const ChallengeMode&) = default;

  /// The run tracker, whose result screen the challenge ending fills.
  Handle<GameTracker> tracker;
  Handle<CarCode> carCode;
  Handle<TrackBuilder> trackBuilder;
  /// Gives `awardColor` for the revealed awards.
  Handle<LevelSelect> levelSelect;
  Handle<Ads> ads;
  /// Base time of a challenge, seconds (each road adds its own extension).
  int challengeTime = 60;
  /// A timed challenge is being played.
  bool challengeMode = false;
  /// The clock ran out during the run: its outcome is the challenge's.
  bool forceChallengeComplete = false;
  /// Real seconds of the challenge so far (writing and running).
  float challengeTimer = 0.0f;
  /// The clock, and its colour in the last ten seconds.
  Handle<Text> challengeTimerText;
  glm::vec4 challengeWarningColor{1.0f, 0.25f, 0.2f, 1.0f};
  /// The clock's beeps, and the buzzer at zero.
  Handle<AudioSource> beeper;
  AudioClipPtr buzzer;
  /// Switched by mode.
  Handle<GameObject> stopSimulationButton;
  Handle<GameObject> loadSavesButton;
  Handle<GameObject> awardsDisplay;
  Handle<GameObject> challengeAwards;
  Handle<GameObject> tryAgainButton;
  Handle<GameObject> challengeRetryButton;
  Handle<GameObject> nextButton;
  /// The four award icons of a challenge (1 for finishing, 2 to 4 the success's three) and
  /// their two captions.
  Handle<UiImage> challengeAward1;
  Handle<UiImage> challengeAward2;
  Handle<UiImage> challengeAward3;
  Handle<UiImage> challengeAward4;
  Handle<Text> challengeAward1Text;
  Handle<Text> challengeAward2Text;
  Handle<PulseUI> challengePulse1;
  Handle<PulseUI> challengePulse2;
  Handle<PulseUI> challengeExtraPulse1;
  Handle<PulseUI> challengeExtraPulse2;
  /// The result screen's heading, which says how the challenge ended.
  Handle<Text> resultHeading;
  /// The clip of a run that did not finish.
  AudioClipPtr loseClip;
  /// `challengeTimer` when the current run started.
  float challengeStartTime = 0.0f;
  /// This challenge's whole time, seconds, and the whole seconds the clock showed last.
  int totalChallengeTime = 0;
  int lastRoundedTime = 0;
  /// Awards the latest ending added, and its reveal is over.
  int awardsGained = 0;
  bool endDone = false;

  /// Begins a challenge on the selected road with a full clock.
  void StartChallengeMode();
  /// The clock.
  Routine ChallengeTimer();
  /// The ending: awards, the result screen, the reveal.
  Routine ChallengeGameEnd();
  /// Starts the ending (the tracker's success, or a failure after the clock ran out).
  void EndChallenge();
  /// The result screen's retry: a rewarded advert first.
  void RetryChallenge();
  Routine WaitForAd();
  /// A fresh attempt: empty program, full clock.
  void ChallengeRetryLevel();
  /// A run starts: notes where the clock stood.
  void RunStarted();

  /// The clock's text for `secondsLeft` ("54s"), rounded half to even.
  static int ShownSeconds(float secondsLeft);

  void UseDefaultSounds();
  void VisitFields(FieldVisitor& v) override;

 private:
  void RevealAward(const Handle<UiImage>& icon, const Handle<PulseUI>& pulse, bool raisePitch);
  RoutineHandle timerRoutine;
};

/// A short high beep for the clock (about 0.12 s).
AudioClipPtr SynthClockBeep();
/// A low buzzer for the clock's end (about 0.6 s).
AudioClipPtr SynthBuzzer();
/// A falling figure for a run that did not finish (about 0.8 s).
AudioClipPtr SynthLoseFigure();

}  // namespace voltrix
