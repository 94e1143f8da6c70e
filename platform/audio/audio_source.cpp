/*
 * Keeps the play state of a main clip and its overlapping one-shots, and mirrors it onto sources
 * lent by the sound device. Update moves each voice's time on by the unscaled frame time and
 * decides when it ends; the device is never asked. A voice that got no source therefore still runs
 * its full length, only unheard. Ending a voice hands its source back to the limited pool.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"

namespace voltrix {
namespace {
// NaN is tested first because std::clamp would pass it through: both of its comparisons are false.
float Clamped(float value, float high) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, high); }
}  // namespace

// The voices stay behind because each lent source has one holder; a copy would hand the same
// source back twice.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      volume(other.volume),
      pitch(other.pitch) {}

void AudioSource::SetVolume(float value) {
  volume = Clamped(value, 1.0f);
  Refresh(main);
  for (Voice& shot : shots) Refresh(shot);
}

void AudioSource::SetPitch(float value) {
  pitch = Clamped(value, 3.0f);
  Refresh(main);
  for (Voice& shot : shots) Refresh(shot);
}

void AudioSource::Refresh(Voice& voice) const {
  audio_detail::SetVoice(voice.device, volume * voice.scale, pitch);
}

void AudioSource::Play() {
  // Must come before main is reset, or the lent source would be lost to the pool.
  audio_detail::EndVoice(main.device);
  main = {};
  if (!clip || clip->Samples().empty()) return;
  main.clip = clip;
  main.playing = true;
  main.device = audio_detail::StartVoice(*clip, loop, volume, pitch, 0.0);
}

void AudioSource::Stop() {
  audio_detail::EndVoice(main.device);
  main = {};
  for (Voice& shot : shots) audio_detail::EndVoice(shot.device);
  shots.clear();
}

void AudioSource::PlayOneShot(AudioClipPtr oneShot, float volumeScale) {
  if (!oneShot || oneShot->Samples().empty()) return;
  Voice shot;
  shot.clip = std::move(oneShot);
  shot.scale = Clamped(volumeScale, 1.0f);
  shot.playing = true;
  shot.device = audio_detail::StartVoice(*shot.clip, false, volume * shot.scale, pitch, 0.0);
  lastShot = shot.clip;
  lastShotScale = shot.scale;
  shots.push_back(std::move(shot));
}

bool AudioSource::Advance(Voice& voice, double seconds, bool loops) {
  // Clip time runs at the pitch: half a second at pitch 2 moves 1 second on, and pitch 0 never
  // reaches the end.
  voice.time += seconds * pitch;
  const double length = voice.clip->Length();
  if (voice.time < length) return true;
  if (loops) {
    // Keeps the overshoot so the loop stays in time: 2.3 in a 2 second clip becomes 0.3.
    voice.time = std::fmod(voice.time, length);
    return true;
  }
  audio_detail::EndVoice(voice.device);
  voice.playing = false;
  return false;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::Update() {
  const double seconds = Time::UnscaledDeltaTime();
  // loop is a public field that may have changed since Play, so the device is told each frame.
  if (main.playing) audio_detail::SetLooping(main.device, loop);
  if (main.playing && !Advance(main, seconds, loop)) main = {};
  std::erase_if(shots, [&](Voice& shot) { return !Advance(shot, seconds, false); });
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::VisitFields(FieldVisitor& v) {
  Field(v, "loop", loop);
  Field(v, "playOnAwake", playOnAwake);
  // Through the setters, so loaded values are clamped like any other.
  float visitedVolume = volume, visitedPitch = pitch;
  Field(v, "volume", visitedVolume);
  Field(v, "pitch", visitedPitch);
  SetVolume(visitedVolume);
  SetPitch(visitedPitch);
}

}  // namespace voltrix
