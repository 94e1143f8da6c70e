#pragma once
// A sound player on a game object: one clip played (or looped) by Play, plus any number of
// overlapping one-shots. Its play state runs on the frame clock (unscaled: sound does not speed
// up with fast-forward), so it is the same with a device, without one and headless.
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace voltrix {

/// Plays clips at a volume and a pitch. Disabling it (or deactivating its object) stops it.
class AudioSource final : public Component {
 public:
  VOLTRIX_COMPONENT(AudioSource)
  AudioSource() = default;
  /// Copies the settings, not what is playing.
  AudioSource(const AudioSource& other);

  /// The clip Play plays.
  AudioClipPtr clip;
  /// Play repeats `clip` until stopped.
  bool loop = false;
  /// Plays `clip` whenever the component is enabled (the music player, an engine loop).
  bool playOnAwake = false;

  /// 0..1; values outside are clamped (NaN reads as 0).
  float Volume() const { return volume; }
  void SetVolume(float value);
  /// Playback rate: 2 plays an octave higher and twice as fast. Clamped to 0..3 (0 holds the
  /// sound still; a negative pitch does not play backwards).
  float Pitch() const { return pitch; }
  void SetPitch(float value);

  /// Plays `clip` from its start (again, if it was playing). Nothing without a clip.
  void Play();
  /// Stops `clip` and every one-shot.
  void Stop();
  /// True while `clip` plays (not counting one-shots).
  bool IsPlaying() const { return main.playing; }
  /// Seconds into `clip` (at pitch 1), while it plays.
  double PlaybackTime() const { return main.time; }

  /// Plays `oneShot` once on top of whatever this source plays, at the source's volume times
  /// `volumeScale` (clamped 0..1) and the source's pitch; later volume and pitch changes apply
  /// to it too.
  void PlayOneShot(AudioClipPtr oneShot, float volumeScale = 1.0f);
  /// One-shots still sounding.
  int OneShotsPlaying() const { return static_cast<int>(shots.size()); }
  /// The clip of the most recent one-shot started, or null (which sound a hit chose).
  const AudioClipPtr& LastOneShot() const { return lastShot; }
  /// Volume scale the most recent one-shot was started with, after clamping.
  float LastOneShotScale() const { return lastShotScale; }

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  struct Voice {
    AudioClipPtr clip;
    float scale = 1.0f;
    double time = 0;  // seconds into the clip
    bool playing = false;
    audio_detail::DeviceVoice device;
  };
  void Refresh(Voice& voice) const;
  // Moves a voice on by `seconds` of real time; false once a clip that does not loop has ended.
  bool Advance(Voice& voice, double seconds, bool loops);

  float volume = 1.0f;
  float pitch = 1.0f;
  Voice main;
  std::vector<Voice> shots;
  AudioClipPtr lastShot;
  float lastShotScale = 0.0f;
};

}  // namespace voltrix
