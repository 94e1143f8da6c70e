#include "presentation/screens/options_screen.h"

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "presentation/ground_shadows.h"
#include "presentation/music.h"
#include "presentation/options_menu.h"
#include "platform/widgets/rect_transform.h"
#include "presentation/safe_area.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "presentation/ui_sounds.h"
#include "simulation/vehicle_controller.h"

namespace voltrix::screens {

namespace {

// Volumes of the music (quiet while a road is played) and of the clicks.
constexpr float kMusicVolume = 0.45f;
constexpr float kMusicQuietVolume = 0.12f;
constexpr float kClickVolume = 0.6f;

GameObject* AnyNamed(const std::string& name) {
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects())
    if (GameObject* o = slot.object.get(); o && !o->IsBeingDestroyed() && o->name == name) return o;
  return nullptr;
}

}  // namespace

void OptionsScreen::Build(MainSceneBuild& b) {
  // Active while the scene is built, so the panel applies the stored choices when it starts and
  // then hides itself.
  GameObject* holder = b.ui.Panel(name + "-screen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->fill = true;
  root = holder;
  // The margin choice starts before the panel hides itself, so the stored margin applies from
  // the first frame; hiding the panel after a change reloads the game with it.
  AndroidNotch* notch = holder->AddComponent<AndroidNotch>();
  notch->uiZone = b.root->gameObject().GetComponent<RectTransform>();
  OptionsMenu* menu = holder->AddComponent<OptionsMenu>();
  UseBuiltInPresets(*menu);
  menu->graphicsTitles = {"Graphics: Low", "Graphics: Medium", "Graphics: High"};
  menu->audioTitles = {"Sound: music and effects", "Sound: effects only", "Sound: off"};
  menu->postFX = GameObject::Create("PostProcessing")->AddComponent<PostProcessVolume>();
  options = menu;

  GameObject* box = b.ui.Box("OptionsPanel", b.Pinned(&holder->transform(), {0.5f, 0.5f}), {390, 130}, {500, 460},
                             kPanel, 12);
  Transform* p = &box->transform();
  b.ui.Label("OptionsTitle", p, {30, 396}, {440, 48}, "OPTIONS", 30, kGold);
  Button* graphics = b.ui.Action("GraphicsButton", p, {30, 310}, {440, 60}, "", kButton, 20);
  menu->graphicsTitle = b.ui.Label("GraphicsTitle", &graphics->transform(), {0, 0}, {440, 60}, "", 20, kWhite, {0.5f, 0.5f});
  graphics->onClick.AddBoundListener(menu, [](OptionsMenu& m) { m.ToggleGraphics(1); });
  Button* audio = b.ui.Action("AudioButton", p, {30, 236}, {440, 60}, "", kButton, 20);
  menu->audioTitle = b.ui.Label("AudioTitle", &audio->transform(), {0, 0}, {440, 60}, "", 20, kWhite, {0.5f, 0.5f});
  audio->onClick.AddBoundListener(menu, [](OptionsMenu& m) { m.ToggleAudio(1); });

  Button* margin = b.ui.Action("MarginButton", p, {30, 162}, {440, 60}, "", kButton, 20);
  notch->uiTitle = b.ui.Label("MarginTitle", &margin->transform(), {0, 0}, {440, 60}, "", 20, kWhite, {0.5f, 0.5f});
  notch->uiTitles = {"Screen margin: none", "Screen margin: small", "Screen margin: medium", "Screen margin: large"};
  notch->optionsButton = &margin->gameObject();
  margin->onClick.AddBoundListener(notch, [](AndroidNotch& n) { n.ChangeMargins(); });

  Button* restart = b.ui.Action("RestartButton", p, {30, 88}, {440, 56}, "Restart the game", kButton, 18);
  restart->onClick.AddBoundListener(holder->AddComponent<LoadMainMenu>(), [](LoadMainMenu& l) { l.ReloadGame(); });
  Button* back = b.ui.Action("backButton", p, {30, 20}, {200, 56}, "Back", kButton, 20);
  back->onClick.AddBoundListener(b.screens, [](Screens& s) { s.Open("main-menu"); });

  // The interface's clicks.
  GameObject* clicks = GameObject::Create("UISounds");
  UISounds* sounds = clicks->AddComponent<UISounds>();
  AudioSource* clickSource = clicks->AddComponent<AudioSource>();
  clickSource->SetVolume(kClickVolume);
  sounds->source = clickSource;
  sounds->clickDown = SynthClickDown();
  sounds->clickUp = SynthClickUp();
  sounds->cooldownTime = 0.08f;
}

void OptionsScreen::Connect(MainSceneBuild& b) {
  OptionsMenu* menu = options.Get();
  // Blob shadows under every car made from the catalogue's models, laid by a light from almost
  // straight above, and shown on the presets without shadow maps.
  if (b.catalogue) {
    std::vector<Handle<GameObject>> models;
    for (const VehicleData& vehicle : b.catalogue->vehicles) models.push_back(vehicle.modelTemplate);
    GameObject* light = GameObject::Create("BlobShadowLight");
    light->transform().SetLocalEulerAngles({84.0f, 20.0f, 0.0f});
    AddVehicleShadows(models, light, menu, b.catalogue->collisionMask);
  }
  // The music: one player for the whole game, loud over the menus and quiet while a road is played.
  GameObject* musicObject = GameObject::Create("MusicPlayer");
  musicObject->SetActive(false);
  musicObject->tag = kMusicTag;
  AudioSource* source = musicObject->AddComponent<AudioSource>();
  static const AudioClipPtr loop = SynthMusicLoop();
  source->clip = loop;
  source->loop = true;
  Music* music = musicObject->AddComponent<Music>();
  music->source = source;
  music->options = menu;
  music->quietObject = AnyNamed("MainMenu");
  music->normalVolume = kMusicVolume;
  music->minVolume = kMusicQuietVolume;
  if (menu) {
    menu->musicSource = musicObject;
    // A preset change builds the shown road again with the new settings, keeping the view.
    menu->trackBuilder = b.screen.level.builder;
  }
  musicObject->SetActive(true);
}

}  // namespace voltrix::screens
