#pragma once
// The options panel and the small components around it: the graphics preset and the audio mode,
// each cycled by a button and kept in the store; the game's reload and exit; outside links; the
// frame-rate target; and now and then an invitation to rate the game.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_quality.h"
#include "platform/widgets/text.h"

namespace voltrix {

class TrackBuilder;

/// The options panel.
class OptionsMenu final : public Component {
 public:
  VOLTRIX_COMPONENT(OptionsMenu)
  OptionsMenu();
  OptionsMenu(const OptionsMenu&) = default;

  /// Audio modes.
  static constexpr int kMusicAndSounds = 0;
  static constexpr int kSoundsOnly = 1;
  static constexpr int kSilent = 2;
  static constexpr int kAudioModes = 3;

  /// Its profile and on/off state follow the preset.
  Handle<PostProcessVolume> postFX;
  /// One entry per preset in each of these five parallel lists.
  std::vector<RenderQuality> graphicsSettings;
  std::vector<PostProcessProfile> postFxSettings;
  std::vector<bool> postFXEnabled;
  std::vector<std::string> graphicsTitles;
  std::vector<bool> shadowSettings;
  /// Shows the preset's name.
  Handle<Text> graphicsTitle;
  /// A renderer that draws shadows, on or off by the preset.
  Handle<MeshRenderer> shadowsRenderer;
  /// Rebuilds the road after a preset change.
  Handle<TrackBuilder> trackBuilder;
  /// The music player's object (the surviving one after a reload).
  Handle<GameObject> musicSource;
  std::vector<std::string> audioTitles{"Music and sounds", "Sounds only", "Silent"};
  Handle<Text> audioTitle;
  int currentGraphics = 0;
  int currentAudio = 0;
  /// The maker's page that OpenTwitter opens.
  std::string socialUrl;

  /// Reads and applies the stored preset and mode, then hides the panel.
  void Start() override;
  /// Steps the preset forward by `dir` (0 applies the current one again) and stores it.
  void ToggleGraphics(int dir);
  /// Steps the audio mode forward by `dir` (0 applies the current one again) and stores it.
  void ToggleAudio(int dir);
  void OpenTwitter();
  /// Ends the application.
  void ExitGame();

  void VisitFields(FieldVisitor& v) override;

 private:
  void NextGraphics() { ToggleGraphics(1); }
  void NextAudio() { ToggleAudio(1); }
};

/// Builds a panel's preset lists from the built-in presets (render settings, post-processing,
/// switches and names), so the options step through exactly what `--quality` offers.
void UseBuiltInPresets(OptionsMenu& options);

/// Reloads the game.
class LoadMainMenu final : public Component {
 public:
  VOLTRIX_COMPONENT(LoadMainMenu)
  LoadMainMenu();
  LoadMainMenu(const LoadMainMenu&) = default;
  /// Loads the current main scene again from scratch (at the end of this frame).
  void ReloadGame();
};

/// A link to an outside page.
class OpenURL final : public Component {
 public:
  VOLTRIX_COMPONENT(OpenURL)
  OpenURL();
  OpenURL(const OpenURL&) = default;
  /// The address opened here; the address for the other phone platform (not used here).
  std::string androidUrl;
  std::string iosUrl;
  /// When set, following the link stores 1 under `pref`.
  bool setPref = false;
  std::string pref;

  void OpenTheURL();
  void VisitFields(FieldVisitor& v) override;
};

/// Asks for a steady frame rate when it starts: the target, paced by the display's refresh.
class FrameRateTarget final : public Component {
 public:
  VOLTRIX_COMPONENT(FrameRateTarget)
  int targetFrameRate = 60;
  void Start() override;
  void VisitFields(FieldVisitor& v) override { Field(v, "targetFrameRate", targetFrameRate); }
};

/// The menu's invitation to rate the game: once the player has 7 awards, about one start in
/// four shows the rate-and-share panel, until the rate link has been followed.
class RatePrompt final : public Component {
 public:
  VOLTRIX_COMPONENT(RatePrompt)
  static constexpr int kAwardsNeeded = 7;
  Handle<GameObject> rateShareMenu;
  void Start() override;
  void VisitFields(FieldVisitor& v) override { Field(v, "rateShareMenu", rateShareMenu); }
};

}  // namespace voltrix
