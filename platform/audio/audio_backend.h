#pragma once
// Internal to platform/audio: the OpenAL device, its buffers and its pool of sources.
#include <cstdint>

namespace voltrix {
class AudioClip;

namespace audio_detail {

/// A device source lent to one voice; stale once the device that lent it has closed.
struct DeviceVoice {
  unsigned source = 0;
  std::uint64_t deviceGeneration = 0;
};

/// True while a device is open.
bool DeviceOpen();
/// Lends a device source playing `clip` from `offsetSeconds`; an empty voice when there is no
/// device or every source is in use (the sound is then simply not heard).
DeviceVoice StartVoice(const AudioClip& clip, bool loop, float gain, float pitch,
                       double offsetSeconds);
/// Updates a lent source's gain (0..1 times the global volume, applied by the listener) and pitch.
void SetVoice(const DeviceVoice& voice, float gain, float pitch);
/// Whether a lent source repeats its clip.
void SetLooping(const DeviceVoice& voice, bool loop);
/// Stops a lent source and takes it back; the voice becomes empty.
void EndVoice(DeviceVoice& voice);
/// The device lets go of a clip's buffer (the clip is being destroyed).
void ForgetClip(std::uint64_t serial);

}  // namespace audio_detail
}  // namespace voltrix
