#include "presentation/options_menu.h"

#include "levels/track_builder.h"
#include "platform/widgets/text.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/render/desktop.h"
#include "platform/util/random.h"
#include "presentation/ground_shadows.h"

namespace voltrix {

namespace {


template <class T>
const T* Entry(const std::vector<T>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(index)] : nullptr;
}

// One step through `count` settings. Steps are forward only, but a stored value can be anything
// (a store from another build, a hand edit): below the first or past the last is the first.
int Step(int current, int dir, int count) {
  const int next = current + dir;
  return next < 0 || next >= count ? 0 : next;
}

// Every start applies the stored choice again; only a change is written (each write is a durable
// commit of the store).
void Keep(const char* key, int value) {
  if (!Prefs().HasKey(key) || Prefs().GetInt(key) != value) static_cast<void>(Prefs().SetInt(key, value));
}

}  // namespace

OptionsMenu::OptionsMenu() {
  DefineOperation("ToggleGraphics", &OptionsMenu::NextGraphics);
  DefineOperation("ToggleAudio", &OptionsMenu::NextAudio);
  DefineOperation("OpenTwitter", &OptionsMenu::OpenTwitter);
  DefineOperation("ExitGame", &OptionsMenu::ExitGame);
}

void OptionsMenu::Start() {
  currentGraphics = Prefs().GetInt("Graphics");
  currentAudio = Prefs().GetInt("Audio");
  ToggleGraphics(0);
  ToggleAudio(0);
  gameObject().SetActive(false);
}

void OptionsMenu::ToggleGraphics(int dir) {
  const int count = static_cast<int>(graphicsSettings.size());
  if (count == 0) return;
  // 1.
  currentGraphics = Step(currentGraphics, dir, count);
  // 2. Render settings, then the post-processing profile and its switch.
  QualitySettings::Set(graphicsSettings[static_cast<std::size_t>(currentGraphics)]);
  if (PostProcessVolume* volume = postFX.Get()) {
    if (const PostProcessProfile* profile = Entry(postFxSettings, currentGraphics)) volume->profile = *profile;
    const bool on = currentGraphics < static_cast<int>(postFXEnabled.size()) &&
                    postFXEnabled[static_cast<std::size_t>(currentGraphics)];
    volume->SetEnabled(on);
  }
  // 3.
  if (const std::string* title = Entry(graphicsTitles, currentGraphics)) SetText(graphicsTitle, *title);
  Keep("Graphics", currentGraphics);
  // 4. The real shadows' renderer, and the blob shadows that stand in where there are none.
  const bool shadows = currentGraphics < static_cast<int>(shadowSettings.size()) &&
                       shadowSettings[static_cast<std::size_t>(currentGraphics)];
  if (MeshRenderer* renderer = shadowsRenderer.Get()) renderer->SetEnabled(shadows);
  StandaloneShadow::ApplyAll();
  // 5. The road again, in the reload form (the same road, the view kept), with the new settings.
  // Applying the stored preset at start changes nothing the road was built with, and a road in a
  // run's scene belongs to that run: taking it away would end the run under the player.
  if (TrackBuilder* builder = trackBuilder.Get(); builder && dir != 0) {
    const GameObject* shown = builder->trackParent.Get();
    if (!shown || shown->GetScene() == gameObject().GetScene()) builder->BuildRoad(gameObject().GetScene(), true);
  }
}

void OptionsMenu::ToggleAudio(int dir) {
  // 1-2.
  currentAudio = Step(currentAudio, dir, kAudioModes);
  if (const std::string* title = Entry(audioTitles, currentAudio)) SetText(audioTitle, *title);
  // 3. Music only in mode 0; nothing at all in mode 2.
  if (GameObject* music = musicSource.Get()) music->SetActive(currentAudio == kMusicAndSounds);
  Audio::SetGlobalVolume(currentAudio == kSilent ? 0.0f : 1.0f);
  // 4.
  Keep("Audio", currentAudio);
}

void OptionsMenu::OpenTwitter() {
  if (!socialUrl.empty()) static_cast<void>(Desktop::OpenURL(socialUrl));
}

void OptionsMenu::ExitGame() { Desktop::Quit(); }

void OptionsMenu::VisitFields(FieldVisitor& v) {
  Field(v, "postFX", postFX);
  Field(v, "graphicsTitles", graphicsTitles);
  Field(v, "graphicsTitle", graphicsTitle);
  Field(v, "shadowsRenderer", shadowsRenderer);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "musicSource", musicSource);
  Field(v, "audioTitles", audioTitles);
  Field(v, "audioTitle", audioTitle);
  Field(v, "currentGraphics", currentGraphics);
  Field(v, "currentAudio", currentAudio);
  Field(v, "socialUrl", socialUrl);
}

void UseBuiltInPresets(OptionsMenu& options) {
  options.graphicsSettings = QualitySettings::Presets();
  options.postFxSettings = QualitySettings::PostProfiles();
  options.postFXEnabled = QualitySettings::PostEnabled();
  options.graphicsTitles.clear();
  options.shadowSettings.clear();
  for (const RenderQuality& quality : options.graphicsSettings) {
    options.graphicsTitles.push_back(quality.name);
    options.shadowSettings.push_back(quality.shadows);
  }
}

LoadMainMenu::LoadMainMenu() { DefineOperation("ReloadGame", &LoadMainMenu::ReloadGame); }

void LoadMainMenu::ReloadGame() { SceneManager::ReloadMain(); }

OpenURL::OpenURL() { DefineOperation("OpenTheURL", &OpenURL::OpenTheURL); }

void OpenURL::OpenTheURL() {
  static_cast<void>(Desktop::OpenURL(androidUrl));
  if (setPref && !pref.empty()) static_cast<void>(Prefs().SetInt(pref, 1));
}

void OpenURL::VisitFields(FieldVisitor& v) {
  Field(v, "androidUrl", androidUrl);
  Field(v, "iosUrl", iosUrl);
  Field(v, "setPref", setPref);
  Field(v, "pref", pref);
}

void FrameRateTarget::Start() {
  Time::SetTargetFrameRate(targetFrameRate);
  static_cast<void>(Desktop::SetVsync(true));
}

void RatePrompt::Start() {
  if (Prefs().GetInt("RateShare") == 1 || Prefs().GetInt("Awards") < kAwardsNeeded) return;
  // Seeded by the clock's second, so the same start shows the same thing.
  Random draw(Time::LocalNow().second);
  if (draw.Range(0, 4) == 1)
    if (GameObject* panel = rateShareMenu.Get()) panel->SetActive(true);
}

}  // namespace voltrix
