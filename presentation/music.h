#pragma once
// The music player that lives for the whole game: the first one made survives every reload of
// the main scene; a copy made by a reload hands its references over and goes. Quiet while its
// `quietObject` is hidden (a run plays over it).
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class AudioSource;
class OptionsMenu;

class Music final : public Component {
 public:
  VOLTRIX_COMPONENT(Music)
  /// While shown the music plays at `normalVolume`, while hidden at `minVolume` (0..1).
  Handle<GameObject> quietObject;
  float minVolume = 0.2f;
  float normalVolume = 0.6f;
  Handle<AudioSource> source;
  /// The options panel of the scene this player was made with.
  Handle<OptionsMenu> options;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

/// The menu music: a calm loop of four chords (A minor, F, C, G) with bass, a plucked
/// arpeggio and a soft pad, about 17 s long, joining without a click. The same on every build.
AudioClipPtr SynthMusicLoop();

}  // namespace voltrix
