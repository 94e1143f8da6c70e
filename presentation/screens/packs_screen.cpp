/*
 * Builds the panel of pack cards and hands its parts to the components that run it. Each card's
 * LevelPackLock receives the cover, padlock, labels and button, while LevelMenu receives the panel
 * and the card styles. Build needs the menu, its root and the level's track builder to exist
 * already, because it uses them without checks. Show goes through LevelMenu, so opening the packs
 * here and from the menu takes one path.
 */
#include "presentation/screens/packs_screen.h"

#include "levels/level_catalogue.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_image.h"
#include "levels/track_builder.h"
#include "presentation/screens/level_controls.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"
#include "runs/level_pack_lock.h"
#include "runs/text_from_prefs.h"

namespace voltrix::screens {

namespace {

// A pack's padlock: shake amplitude (canvas units) and speed (cycles per real second); the
// cover's slide time (seconds) and its speed along the slide (canvas units per second).
constexpr float kLockShake = 3.0f;
constexpr float kLockShakeSpeed = 7.0f;
constexpr float kLockFallTime = 0.6f;

// Makes one card, dressed as locked. `index` is the pack's place in the builder's list, used as it
// is for ChoosePack and packCards and plus one in the object name. The handle must be live, as it
// is dereferenced at once.
void PackButton(MainSceneBuild& b, Transform* parent, const Handle<LevelPack>& packHandle, int index, glm::vec2 at) {
  const LevelPack& pack = *packHandle.Get();
  const std::string n = std::to_string(index + 1);
  const glm::vec2 size{272, 112};
  Button* button = b.ui.Action("PackButton" + n, parent, at, size, "", kPanelLight);
  button->onClick.AddBoundListener(b.menu, [index](LevelMenu& each) { each.ChoosePack(index); });
  // The cover slides up out of the card and vanishes at its top edge.
  button->gameObject().AddComponent<ClipChildren>();
  WidgetStyle* card = button->gameObject().GetComponent<WidgetStyle>();
  card->outlineWidth = 3.0f;
  // Grows to fit the index, so a skipped pack leaves a default entry and the later ones keep their
  // places: with packs 0 and 2, the size goes to 1, then 3, and slot 1 stays unset. It relies on
  // the cards being made in rising order, since a lower index would cut entries off.
  b.menu->packCards.resize(static_cast<std::size_t>(index) + 1);
  b.menu->packCards[static_cast<std::size_t>(index)] = card;
  Transform* face = &button->transform();
  b.ui.Label("PackName", face, {14, 68}, {244, 34}, pack.packName, 21, kWhite);
  b.ui.Label("PackRoads", face, {14, 44}, {244, 24}, std::to_string(pack.levels.size()) + " roads", 14, kMuted);
  GameObject* awards = b.ui.Panel("PackAwards", face, {14, 8}, {160, 32});
  b.ui.Symbol("PackAwardsStar", &awards->transform(), {0, 2}, 28, "icon_star", kGold);
  LevelPackLock* lock = button->gameObject().AddComponent<LevelPackLock>();
  lock->pack = packHandle;
  lock->awards = b.ui.Label("PackAwardsText", &awards->transform(), {36, 0}, {120, 32}, "", 18, kWhite);
  lock->packAwards = awards;
  awards->SetActive(false);

  GameObject* mask = b.ui.Box("PackLockMask", face, {0, 0}, size, {0.05f, 0.06f, 0.09f, 1.0f}, 6);
  Transform* k = &mask->transform();
  GameObject* padlock = b.ui.Panel("Padlock", k, {22, 28}, {56, 56});
  lock->lockImage = padlock;
  // Read after the padlock is placed, so it holds the resting position inside the cover.
  lock->startPos = padlock->transform().LocalPosition();
  lock->lockedImage = &b.ui.Symbol("PadlockClosed", &padlock->transform(), {0, 0}, 56, "icon_lock", kMuted)->gameObject();
  GameObject* open = &b.ui.Symbol("PadlockOpen", &padlock->transform(), {0, 0}, 56, "icon_unlock", kGold)->gameObject();
  open->SetActive(false);
  lock->unlockedImage = open;
  b.ui.Label("PackLockName", k, {96, 70}, {170, 30}, pack.packName, 17, kMuted);
  lock->unlockAwards = b.ui.Label("PackRequirement", k, {96, 36}, {170, 34}, "", 24, kWhite);
  b.ui.Label("PackLockHint", k, {96, 10}, {170, 24}, "awards to unlock", 13, kMuted);
  lock->lockMask = mask;
  lock->button = button;
  // The card starts locked in every part: button dead, cover on, closed padlock showing and award
  // count hidden. Keep these starting states in step with one another.
  button->interactable = false;
  lock->shakeAmount = kLockShake;
  lock->shakeSpeed = kLockShakeSpeed;
  lock->fallTime = kLockFallTime;
  // Taken as canvas units per second, even the slowest value held for the whole 0.6 seconds covers
  // 150 units, more than the card's height of 112.
  lock->fallAnim = {250.0f, 700.0f, 1400.0f};
  // The padlock rattles as it starts to shake.
  AudioSource* sound = button->gameObject().AddComponent<AudioSource>();
  sound->clip = SynthThump("padlock_rattle", 880.0f, 0.35f, 0.7f, 41 + index);
  sound->SetVolume(kMenuSoundVolume);
  lock->unlockSound = sound;
}



// The pack choice: a button per pack, each under its padlock until the player's awards reach
// the pack's requirement.
void PackChoice(MainSceneBuild& b, Transform* parent) {
  GameObject* panel = b.ui.Box("PackChoice", parent, {12, 12}, {300, 696}, kPanel, 10);
  Transform* p = &panel->transform();
  b.ui.Label("PackChoiceHeading", p, {14, 652}, {180, 32}, "LEVEL PACKS", 15, kMuted);
  // The player's award total, which is what opens the locked packs.
  b.ui.Symbol("PackChoiceStar", p, {214, 654}, 28, "icon_star", kGold);
  TextFromPrefs* total = panel->AddComponent<TextFromPrefs>();
  total->value = "Awards";
  total->texts.push_back(b.ui.Label("PackChoiceAwards", p, {246, 652}, {44, 32}, "0", 18, kWhite));
  const std::vector<Handle<LevelPack>>& packs = b.screen.level.builder->levelPacks;
  for (std::size_t i = 0; i < packs.size(); ++i) {
    // An empty handle is skipped here because PackButton would dereference it; its place in the
    // column stays blank.
    if (!packs[i]) continue;
    // Cards are 112 high and 124 apart, leaving gaps of 12. The first sits at 528 and the fourth
    // at 156, the last to stand clear of the Back button, whose top edge is at 76.
    PackButton(b, p, packs[i], static_cast<int>(i), {14.0f, 528.0f - 124.0f * static_cast<float>(i)});
  }
  Button* back = b.ui.Action("BackToRoads", p, {14, 24}, {272, 52}, "Back", kButton, 18);
  back->onClick.AddListener(b.menu, &LevelMenu::OpenRoads);
  panel->SetActive(false);
  b.menu->packChoice = panel;
}

}  // namespace

void PacksScreen::Build(MainSceneBuild& b) {
  PackChoice(b, b.Pinned(b.menusRoot, {0, 1}));
  menu = b.menu;
  // PackChoice hands its panel over through the menu, so it has to run before this line.
  root = menu->packChoice.Get();
}

void PacksScreen::Show() {
  if (LevelMenu* m = menu.Get()) m->OpenPacks();
}

}  // namespace voltrix::screens
