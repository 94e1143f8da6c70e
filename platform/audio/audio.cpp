#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/util/log.h"

namespace voltrix {
namespace {

// OpenAL Soft mixes at least this many sources; beyond them a sound is dropped, not queued.
constexpr int kMaxSources = 128;

struct Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  std::uint64_t generation = 0;  // grows with every open, so voices of a closed device go stale
  std::vector<ALuint> allSources;
  std::vector<ALuint> freeSources;
  std::map<std::uint64_t, ALuint> buffers;  // by clip serial
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  float globalVolume = 1.0f;
  bool warnedNoDevice = false;
};

// Sound belongs to one thread: the first that opens a device or sets the volume (the game's
// main thread). Engines on other threads (the server's verification workers) see a device that
// is never opened, so they play nothing and never touch the sound thread's sources.
std::atomic<std::thread::id> g_soundThread{};

// Never destroyed: clips held by static objects may outlive any destructor order.
Device& Shared() {
  static Device* device = new Device;
  return *device;
}

Device& Silent() {
  static Device* device = new Device;
  return *device;
}

Device& D() {
  return g_soundThread.load() == std::this_thread::get_id() ? Shared() : Silent();
}

// The device for a thread that means to open or change it: the sound thread's, claimed by the
// first caller; a different thread gets the silent one and changes nothing that others read.
Device* Claim() {
  std::thread::id none{};
  const std::thread::id self = std::this_thread::get_id();
  if (g_soundThread.compare_exchange_strong(none, self) || none == self) return &Shared();
  return nullptr;
}

bool MakeContext(Device& d, const ALCint* attributes) {
  d.context = alcCreateContext(d.device, attributes);
  if (!d.context || !alcMakeContextCurrent(d.context)) {
    if (d.context) alcDestroyContext(d.context);
    d.context = nullptr;
    alcCloseDevice(d.device);
    d.device = nullptr;
    return false;
  }
  ++d.generation;
  alListenerf(AL_GAIN, d.globalVolume);
  for (int i = 0; i < kMaxSources; ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;
    // Sounds are not placed in the world: the camera follows the car, so all play at the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    d.allSources.push_back(source);
    d.freeSources.push_back(source);
  }
  // Lend the lowest ids first, so the order of sounds decides the order of sources.
  std::reverse(d.freeSources.begin(), d.freeSources.end());
  return true;
}

ALuint BufferFor(Device& d, const AudioClip& clip) {
  auto found = d.buffers.find(clip.Serial());
  if (found != d.buffers.end()) return found->second;
  std::vector<ALshort> pcm(clip.Samples().size());
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const float s = std::clamp(clip.Samples()[i], -1.0f, 1.0f);
    pcm[i] = static_cast<ALshort>(std::lrint(s * 32767.0f));
  }
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2),
               clip.SampleRate());
  if (alGetError() != AL_NO_ERROR) {
    if (buffer) alDeleteBuffers(1, &buffer);
    Log::Warning("Sound clip \"" + clip.Name() + "\" could not be loaded into the sound device");
    buffer = 0;
  }
  d.buffers[clip.Serial()] = buffer;
  return buffer;
}

}  // namespace

namespace audio_detail {

bool DeviceOpen() { return D().context != nullptr; }

DeviceVoice StartVoice(const AudioClip& clip, bool loop, float gain, float pitch,
                       double offsetSeconds) {
  Device& d = D();
  if (!d.context || d.freeSources.empty() || clip.Samples().empty()) return {};
  const ALuint buffer = BufferFor(d, clip);
  if (!buffer) return {};
  const ALuint source = d.freeSources.back();
  d.freeSources.pop_back();
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_GAIN, gain);
  alSourcef(source, AL_PITCH, pitch);
  alSourcef(source, AL_SEC_OFFSET, static_cast<float>(offsetSeconds));
  alSourcePlay(source);
  alGetError();  // a refused offset or pitch only changes how it sounds
  return {source, d.generation};
}

void SetVoice(const DeviceVoice& voice, float gain, float pitch) {
  Device& d = D();
  if (!voice.source || voice.deviceGeneration != d.generation || !d.context) return;
  alSourcef(voice.source, AL_GAIN, gain);
  alSourcef(voice.source, AL_PITCH, pitch);
}

void SetLooping(const DeviceVoice& voice, bool loop) {
  Device& d = D();
  if (!voice.source || voice.deviceGeneration != d.generation || !d.context) return;
  alSourcei(voice.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void EndVoice(DeviceVoice& voice) {
  Device& d = D();
  if (voice.source && voice.deviceGeneration == d.generation && d.context) {
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    d.freeSources.push_back(voice.source);
  }
  voice = {};
}

void ForgetClip(std::uint64_t serial) {
  Device& d = D();
  auto found = d.buffers.find(serial);
  if (found == d.buffers.end()) return;
  // Every voice holds its clip, so no source still plays this buffer.
  if (d.context && found->second) alDeleteBuffers(1, &found->second);
  d.buffers.erase(found);
}

}  // namespace audio_detail

bool Audio::Open(const std::string& deviceName) {
  Device* claimed = Claim();
  if (!claimed) return false;
  Device& d = *claimed;
  if (d.context) return true;
  d.device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (d.device && MakeContext(d, nullptr)) {
    d.loopback = false;
    d.warnedNoDevice = false;  // a later loss is worth a warning again
    return true;
  }
  // Once per loss, not per attempt: the options may retry every time they open.
  if (!d.warnedNoDevice) {
    Log::Warning("No sound device could be opened; the game carries on without sound");
    d.warnedNoDevice = true;
  }
  return false;
}

bool Audio::OpenLoopback(int sampleRate) {
  assert(sampleRate > 0 && "a loopback device needs a positive sample rate");
  Close();
  Device* claimed = Claim();
  if (!claimed) return false;
  Device& d = *claimed;
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  d.renderSamples =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !d.renderSamples) return false;
  d.device = openLoopback(nullptr);
  if (!d.device) return false;
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,            sampleRate,
                               ALC_HRTF_SOFT,            ALC_FALSE,
                               0};
  if (!MakeContext(d, attributes)) return false;
  d.loopback = true;
  return true;
}

std::vector<float> Audio::RenderLoopback(int frames) {
  Device& d = D();
  if (!d.context || !d.loopback || frames <= 0) return {};
  std::vector<float> out(static_cast<std::size_t>(frames) * 2);
  d.renderSamples(d.device, out.data(), frames);
  return out;
}

void Audio::Close() {
  Device& d = D();
  if (!d.context) return;
  // Voices still holding sources go stale with the generation below and never touch them again.
  for (ALuint source : d.allSources) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
  }
  if (!d.allSources.empty())
    alDeleteSources(static_cast<ALsizei>(d.allSources.size()), d.allSources.data());
  for (const auto& [serial, buffer] : d.buffers)
    if (buffer) alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(d.context);
  alcCloseDevice(d.device);
  d.context = nullptr;
  d.device = nullptr;
  d.loopback = false;
  d.allSources.clear();
  d.freeSources.clear();
  d.buffers.clear();
  ++d.generation;
}

bool Audio::IsOpen() { return audio_detail::DeviceOpen(); }

void Audio::SetGlobalVolume(float volume) {
  Device* claimed = Claim();
  if (!claimed) return;
  Device& d = *claimed;
  d.globalVolume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  if (d.context) alListenerf(AL_GAIN, d.globalVolume);
}

float Audio::GlobalVolume() { return D().globalVolume; }

}  // namespace voltrix
