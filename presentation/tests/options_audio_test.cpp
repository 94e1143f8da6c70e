// The options panel (graphics preset, audio mode), the music player that outlives reloads, the
// interface clicks, outside links, the frame-rate target and the rating invitation.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/scratch_store.h"
#include "platform/render/desktop.h"
#include "platform/render/render_quality.h"
#include "platform/widgets/event_system.h"
#include "presentation/music.h"
#include "presentation/options_menu.h"
#include "presentation/ui_sounds.h"

namespace voltrix {
namespace {

// Every object of the running engine tagged "Music", shown or hidden.
std::vector<GameObject*> MusicObjects() {
  // Hidden objects are counted on purpose, because a second player left behind inactive would
  // still be a duplicate. Slots whose object is gone or going are passed over.
  std::vector<GameObject*> out;
  for (const Engine::ObjectSlot& slot : Engine::Get().Objects())
    if (GameObject* o = slot.object.get(); o && !o->IsBeingDestroyed() && o->tag == "Music") out.push_back(o);
  return out;
}

// Loading "Menu" runs Compose, which points `panel` and `menuPanel` at the new scene's objects, so
// a test that reloads reads the new ones through the same members. Links, quits and vsync requests
// are recorded in the fixture instead of reaching the desktop.
class OptionsAndAudio : public ::testing::Test {
 protected:
  OptionsAndAudio() {
    Desktop::SetHandlers([this](const std::string& url) { opened.push_back(url); return true; },
                         [this] { quits += 1; }, [this](bool on) { vsync.push_back(on); return true; });
    // The volume is global, so each test starts from full volume whatever ran before it.
    Audio::SetGlobalVolume(1.0f);
    // The menu scene as the game composes it: the options panel, the music player, the panel a
    // run hides (which keeps the music loud while shown).
    SceneManager::Register("Menu", [this](Scene&) { Compose(); });
  }
  ~OptionsAndAudio() override {
    // The handlers capture this fixture, so they must be replaced before it goes. The volume, the
    // quality preset and the event system's state are shared in the same way and would otherwise
    // carry over into the next test.
    Desktop::SetHandlers({}, {}, {});
    Audio::SetGlobalVolume(1.0f);
    QualitySettings::Set(QualitySettings::Presets().back());
    EventSystem::Clear();
  }

  void Compose() {
    GameObject* panelObject = GameObject::Create("Options");
    panel = panelObject->AddComponent<OptionsMenu>();
    UseBuiltInPresets(*panel);
    panel->postFX = GameObject::Create("PostProcessing")->AddComponent<PostProcessVolume>();
    panel->graphicsTitle = GameObject::Create("GraphicsTitle")->AddComponent<Text>();
    panel->audioTitle = GameObject::Create("AudioTitle")->AddComponent<Text>();
    GameObject* shadows = GameObject::Create("ShadowCatcher");
    panel->shadowsRenderer = shadows->AddComponent<MeshRenderer>();
    menuPanel = GameObject::Create("MenuPanel");

    // Made inactive and shown once its references are set, as the scene composes it: the player
    // looks for an older one when it wakes.
    GameObject* musicObject = GameObject::Create("Music");
    musicObject->SetActive(false);
    // MusicObjects finds players by this tag alone.
    musicObject->tag = "Music";
    AudioSource* source = musicObject->AddComponent<AudioSource>();
    source->clip = music;
    source->loop = true;
    Music* player = musicObject->AddComponent<Music>();
    player->source = source;
    player->options = panel;
    player->quietObject = menuPanel;
    player->minVolume = 0.1f;
    player->normalVolume = 0.7f;
    // The panel starts out referring to the player made with it. After a reload that must change
    // to the surviving older player, which the reload test checks.
    panel->musicSource = musicObject;
    musicObject->SetActive(true);
  }

  void Load() {
    // Two frames run after the load, so a test reads the panel only once its components have had
    // their turn.
    SceneManager::LoadMain("Menu");
    driver.RunFrames(2);
  }
  // A failed ASSERT here leaves only this helper: the test is marked failed but goes on.
  void Store(const std::string& key, int value) { ASSERT_TRUE(Prefs().SetInt(key, value)); }

  // Members are built in this order and destroyed in reverse, so the preferences are installed
  // before the engine exists and stay installed until it is gone.
  ScratchStore store{"options"};
  ScopedPrefs installed{store.Store()};
  Engine engine;
  // At 50 frames a second each frame is 0.02 s, the figure behind the frame counts in the tests
  // below.
  HeadlessDriver driver{engine, 50.0f};
  AudioClipPtr music = SynthMusicLoop();
  OptionsMenu* panel = nullptr;
  GameObject* menuPanel = nullptr;
  std::vector<std::string> opened;
  std::vector<bool> vsync;
  int quits = 0;
};

TEST_F(OptionsAndAudio, StoredPresetsApplyWithTheirSettingsAndOnesOutsideTheListAsTheFirst) {
  struct Case {
    int stored, applied;
  };
  // Values outside the list are neither clamped nor wrapped. With three presets, 3 clamped would
  // be 2, and 5 modulo 3 would also be 2, yet both must give 0.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{5, 0}, Case{-1, 0}, Case{-7, 0}}) {
    SCOPED_TRACE(c.stored);
    Store("Graphics", c.stored);
    Load();
    const auto preset = static_cast<std::size_t>(c.applied);
    EXPECT_EQ(panel->currentGraphics, c.applied);
    // The corrected number must replace the stored one, so that a stored 5 reads 0 from then on.
    EXPECT_EQ(Prefs().GetInt("Graphics"), c.applied) << "stored back";
    EXPECT_EQ(QualitySettings::Current().name, QualitySettings::Presets()[preset].name);
    EXPECT_EQ(panel->graphicsTitle->text, QualitySettings::Presets()[preset].name);
    EXPECT_EQ(panel->postFX->Enabled(), QualitySettings::PostEnabled()[preset]);
    EXPECT_EQ(panel->postFX->profile.name, QualitySettings::PostProfiles()[preset].name);
    EXPECT_EQ(panel->shadowsRenderer->Enabled(), QualitySettings::Presets()[preset].shadows);
    EXPECT_FALSE(panel->gameObject().ActiveSelf()) << "the panel hides itself once applied";
  }
}

TEST_F(OptionsAndAudio, StepsGoForwardAndWrapFromTheLastPresetToTheFirst) {
  Load();
  // Nothing is stored at the start, so the panel begins at 0. The fourth step shows that stepping
  // goes on normally after the wrap.
  for (int expected : {1, 2, 0, 1}) {
    panel->ToggleGraphics(1);
    EXPECT_EQ(panel->currentGraphics, expected);
    EXPECT_EQ(Prefs().GetInt("Graphics"), expected);
  }
  EXPECT_EQ(PostProcessVolume::Active(), panel->postFX.Get()) << "Medium draws post-processing";
  // The panel is at 1 here, and 1 + 2 = 3 is one past the last preset, so a step of more than one
  // wraps to 0 as well.
  panel->ToggleGraphics(2);
  EXPECT_EQ(panel->currentGraphics, 0);
  EXPECT_EQ(PostProcessVolume::Active(), nullptr) << "Low draws none";
}

TEST_F(OptionsAndAudio, AudioModesShowOrHideTheMusicAndSilenceEverythingInTheLast) {
  Store("Audio", -3);
  Load();
  EXPECT_EQ(Prefs().GetInt("Audio"), 0) << "a mode below the first is the first, stored back";
  GameObject* musicObject = panel->musicSource.Get();
  ASSERT_NE(musicObject, nullptr);
  struct Mode {
    bool musicShown;
    float volume;
    const char* title;
  };
  // Indexed by the panel's mode number, so the order of the rows must match the order of the
  // modes. The music object is hidden in both later modes, and only the last one also takes the
  // global volume to 0.
  const Mode modes[] = {{true, 1.0f, "Music and sounds"}, {false, 1.0f, "Sounds only"}, {false, 0.0f, "Silent"}};
  // The four rounds check modes 0, 1, 2 and 0 again, and the last toggle leaves mode 1. The two
  // toggles after the loop therefore pass through 2 and end at 0.
  for (int step = 0; step < 4; ++step) {
    const Mode& m = modes[panel->currentAudio];
    EXPECT_EQ(musicObject->ActiveSelf(), m.musicShown) << step;
    EXPECT_EQ(Audio::GlobalVolume(), m.volume) << step;
    EXPECT_EQ(panel->audioTitle->text, m.title);
    EXPECT_EQ(Prefs().GetInt("Audio"), panel->currentAudio);
    panel->ToggleAudio(1);
  }
  // From the silent mode on comes the first again, with the music playing.
  panel->ToggleAudio(1);
  panel->ToggleAudio(1);
  EXPECT_EQ(panel->currentAudio, 0);
  driver.RunFrames(1);
  EXPECT_TRUE(musicObject->GetComponent<AudioSource>()->IsPlaying());
}

TEST_F(OptionsAndAudio, TheSilentModeSilencesInterfaceClicks) {
  // The loopback lets the test read the mixed sound as samples, so it measures what would be heard
  // and not just which calls were made.
  ASSERT_TRUE(Audio::OpenLoopback(22050));
  Load();
  panel->musicSource->SetActive(false);  // only the clicks are listened to
  GameObject* soundsObject = GameObject::Create("UISounds");
  UISounds* sounds = soundsObject->AddComponent<UISounds>();
  sounds->source = soundsObject->AddComponent<AudioSource>();
  sounds->clickDown = SynthClickDown();
  sounds->clickUp = SynthClickUp();
  // Gives the root mean square level of one click. The first render throws away about 0.1 s of
  // sound already under way, then one frame lets UISounds see the new selection, and 1102 samples,
  // about 0.05 s, are measured. The ten frames afterwards take 0.2 s, longer than the 0.1 s
  // cooldown, so the next click is not held back by it.
  auto loudness = [&](GameObject* control) {
    (void)Audio::RenderLoopback(2205);
    EventSystem::SetSelected(control);
    driver.RunFrames(1);
    const std::vector<float> heard = Audio::RenderLoopback(1102);
    double sum = 0;
    for (float v : heard) sum += static_cast<double>(v) * v;
    driver.RunFrames(10);
    return std::sqrt(sum / static_cast<double>(heard.size()));
  };
  // Two controls are needed because selecting the same one again is no new press: it would be
  // quiet in any mode and prove nothing about the silent one.
  GameObject* play = GameObject::Create("PlayButton");
  GameObject* back = GameObject::Create("BackButton");
  panel->ToggleAudio(1);  // sounds only
  EXPECT_GT(loudness(play), 0.01);
  panel->ToggleAudio(1);  // silent
  EXPECT_LT(loudness(back), 1e-6);
  Audio::Close();
}

TEST_F(OptionsAndAudio, AfterReloadsOneMusicPlayerRemainsAndTheNewPanelRefersToIt) {
  Load();
  // A handle tests false once its object is destroyed, so it can show below whether the first
  // player lived through the reloads.
  const Handle<GameObject> first = panel->musicSource;
  ASSERT_TRUE(first);
  const AudioSource* firstSource = first->GetComponent<AudioSource>();
  EXPECT_TRUE(firstSource->IsPlaying());
  for (int reload = 0; reload < 3; ++reload) {
    SCOPED_TRACE(reload);
    // Sounds only hides the music before the next reload: the hidden player must still be found.
    if (reload == 1) panel->ToggleAudio(1);
    // Each round makes its own button, and the reload composes a whole new menu with a second
    // music player in it. That newcomer has to give way to the first one.
    GameObject::Create("ReloadButton")->AddComponent<LoadMainMenu>()->ReloadGame();
    driver.RunFrames(2);
    EXPECT_EQ(MusicObjects().size(), 1u);
    EXPECT_TRUE(first) << "the first player survives";
    EXPECT_EQ(panel->musicSource.Get(), first.Get()) << "the new panel's music is the surviving one";
    // The old menu panel belonged to the scene that was replaced, so the surviving player has to
    // be given the new one or it would no longer follow the menu.
    EXPECT_EQ(first->GetComponent<Music>()->quietObject.Get(), menuPanel) << "it follows the new menu";
  }
  // The mode has been 1 since the second round, kept through the last reload by the preferences. 1
  // + 2 = 3 wraps to 0.
  panel->ToggleAudio(2);  // back to music and sounds
  EXPECT_TRUE(first->ActiveSelf());
  driver.RunFrames(1);
  EXPECT_TRUE(firstSource->IsPlaying()) << "shown again, it plays";
}

TEST_F(OptionsAndAudio, TheMusicIsQuietWhileItsPanelIsHidden) {
  Load();
  const AudioSource* source = panel->musicSource->GetComponent<AudioSource>();
  EXPECT_EQ(source->Volume(), 0.7f);
  menuPanel->SetActive(false);
  // One frame is enough for the whole change from 0.7 to 0.1: the volume switches and does not
  // fade.
  driver.RunFrames(1);
  EXPECT_EQ(source->Volume(), 0.1f);
  menuPanel->SetActive(true);
  driver.RunFrames(1);
  EXPECT_EQ(source->Volume(), 0.7f);
}

TEST_F(OptionsAndAudio, PressesWithinTheCooldownSoundOnceAndAReleaseAnswersOnlyAPress) {
  Load();
  GameObject* soundsObject = GameObject::Create("UISounds");
  UISounds* sounds = soundsObject->AddComponent<UISounds>();
  AudioSource* source = soundsObject->AddComponent<AudioSource>();
  sounds->source = source;
  sounds->clickDown = SynthClickDown();
  sounds->clickUp = SynthClickUp();
  // 0.1 s is five frames of this driver.
  sounds->cooldownTime = 0.1f;
  driver.RunFrames(1);
  std::vector<GameObject*> controls;
  for (int i = 0; i < 4; ++i) controls.push_back(GameObject::Create("Control" + std::to_string(i)));
  int presses = 0, releases = 0;
  AudioClipPtr last;
  auto frame = [&] {
    driver.RunFrames(1);
    if (source->LastOneShot() != last) {
      last = source->LastOneShot();
      (last == sounds->clickDown ? presses : releases) += 1;
    }
  };
  // A release with no press before it sounds nothing.
  EventSystem::PointerReleased();
  // The release is seen by the Update in this frame, but `clicked` is still false, so it is passed
  // over.
  frame();
  EXPECT_EQ(releases, 0);
  EventSystem::SetSelected(controls[0]);
  frame();
  EXPECT_EQ(presses, 1);
  // 0.02 s later another control: within the cooldown.
  EventSystem::SetSelected(controls[1]);
  // The refused control is still remembered as the last one selected. It therefore does not sound
  // later, when the cooldown ends with the selection unchanged.
  frame();
  EXPECT_EQ(presses, 1);
  EventSystem::PointerReleased();
  // The refused press left `clicked` set by the first one, so this release still has a press to
  // answer.
  frame();
  EXPECT_EQ(releases, 1);
  EventSystem::PointerReleased();
  frame();
  EXPECT_EQ(releases, 1) << "one release per press";
  // Three frames have passed since the press that sounded. These six and the next one make ten, so
  // the new selection comes 0.2 s after it.
  for (int i = 0; i < 6; ++i) frame();
  EventSystem::SetSelected(controls[2]);
  frame();
  EXPECT_EQ(presses, 2) << "past the cooldown";
  // Staying on the same control is no new press.
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(presses, 2);
}

TEST_F(OptionsAndAudio, TheRatingInvitationNeedsSevenAwardsAndStopsOnceRated) {
  // Runs one start of the game at a given second of the minute. The invitation and the prompt are
  // made anew and the invitation starts hidden, so if it is shown after the frame, this prompt did
  // it.
  auto shownOn = [&](int second) {
    Time::SetWallClock([second] {
      std::tm day{};
      // Everything but the second is fixed, so the second alone can change the answer. In std::tm,
      // years count from 1900 and months from 0.
      day.tm_year = 126, day.tm_mon = 11, day.tm_mday = 26, day.tm_hour = 12, day.tm_sec = second;
      return std::chrono::system_clock::from_time_t(std::mktime(&day));
    });
    GameObject* rateShare = GameObject::Create("RateShare");
    rateShare->SetActive(false);
    GameObject::Create("Menu")->AddComponent<RatePrompt>()->rateShareMenu = rateShare;
    driver.RunFrames(1);
    return rateShare->ActiveSelf();
  };
  auto countShown = [&] {
    int shown = 0;
    // Each true adds 1, so the sum is the number of seconds in a minute at which the invitation
    // comes up.
    for (int second = 0; second < 60; ++second) shown += shownOn(second);
    return shown;
  };
  Store("Awards", 6);
  EXPECT_EQ(countShown(), 0);
  Store("Awards", 7);
  const int seven = countShown();
  // One in four of 60 starts is 15. The bounds of 7 and 25 leave room for an uneven spread without
  // accepting nearly none or nearly all.
  EXPECT_GE(seven, 7) << "about one start in four";
  EXPECT_LE(seven, 25);
  EXPECT_EQ(countShown(), seven) << "the same second gives the same answer";
  // The rate link followed once: never again.
  OpenURL* link = GameObject::Create("RateLink")->AddComponent<OpenURL>();
  link->androidUrl = "https://voltrix.example/rate";
  link->setPref = true;
  link->pref = "RateShare";
  // Following the link opens the address and also stores 1 under "RateShare", which is what ends
  // the invitation although there are still seven awards.
  link->OpenTheURL();
  EXPECT_EQ(opened, std::vector<std::string>{"https://voltrix.example/rate"});
  EXPECT_EQ(Prefs().GetInt("RateShare"), 1);
  EXPECT_EQ(countShown(), 0);
  // The clock is global and would otherwise stay fixed at the last second tried.
  Time::SetWallClock({});
}

TEST_F(OptionsAndAudio, LinksExitAndTheFrameRateGoThroughTheDesktop) {
  Load();
  OpenURL* share = GameObject::Create("ShareLink")->AddComponent<OpenURL>();
  share->androidUrl = "https://voltrix.example/share";
  share->pref = "RateShare";  // named, but not asked to be set
  share->OpenTheURL();
  // Naming a preference is not enough: without `setPref` the key must not even be created.
  EXPECT_FALSE(Prefs().HasKey("RateShare"));
  panel->socialUrl = "https://social.example/voltrix";
  panel->OpenTwitter();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://voltrix.example/share", "https://social.example/voltrix"}));
  panel->ExitGame();
  EXPECT_EQ(quits, 1);
  // Starting from 0 shows that the 60 below comes from the component.
  Time::SetTargetFrameRate(0);
  GameObject::Create("FrameRate")->AddComponent<FrameRateTarget>();
  driver.RunFrames(1);
  EXPECT_EQ(Time::TargetFrameRate(), 60);
  EXPECT_EQ(vsync, std::vector<bool>{true});
}

}  // namespace
}  // namespace voltrix
