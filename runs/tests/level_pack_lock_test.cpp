// The pack button's padlock: counts, a pack that needs nothing, and the one-time unlock.
#include <gtest/gtest.h>

#include "levels/level_catalogue.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_synth.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "runs/level_pack_lock.h"
#include "runs/tests/tracker_fixture.h"

namespace voltrix::test {
namespace {

class PackLock : public ::testing::Test {
 protected:
  PackLock() {
    Log::SetStderr(false);
    SceneManager::Register("Menu", [](Scene&) {});
    SceneManager::LoadMain("Menu");
    GameObject* packObject = GameObject::Create("Pack2");
    pack = packObject->AddComponent<LevelPack>();
    // Four roads at three awards each make the 12 in the expected "2/12".
    for (int r = 0; r < 4; ++r) pack->levels.push_back(GameObject::Create("Road", &packObject->transform())->AddComponent<Road>());
    pack->awardRequirement = 10;
    lockObject = GameObject::Create("PackButton");
    // Kept inactive while its parts are wired up; Show() first activates it, once the pack, images
    // and button are in place.
    lockObject->SetActive(false);
    lock = lockObject->AddComponent<LevelPackLock>();
    lock->pack = pack;
    lock->awards = GameObject::Create("Awards")->AddComponent<Text>();
    lock->unlockAwards = GameObject::Create("UnlockAwards")->AddComponent<Text>();
    lock->unlockSound = GameObject::Create("Rattle")->AddComponent<AudioSource>();
    lock->unlockSound->clip = SynthThump("rattle", 880.0f, 2.0f, 0.5f, 1);
    lock->lockImage = GameObject::Create("Padlock");
    lock->lockedImage = GameObject::Create("Closed");
    lock->unlockedImage = GameObject::Create("Open");
    lock->unlockedImage->SetActive(false);
    lock->packAwards = GameObject::Create("PackAwards");
    lock->packAwards->SetActive(false);
    lock->lockMask = GameObject::Create("Cover");
    lock->fallTime = 0.5f;
    lock->fallAnim = {10.0f, 20.0f};
    lock->shakeAmount = 0.1f;
    lock->shakeSpeed = 4.0f;
    button = GameObject::Create("Button")->AddComponent<Button>();
    // Starts disabled, so a usable button later on can only be the lock's doing.
    button->interactable = false;
    lock->button = button;
  }
  // The first count is held against the requirement, the second is the pack's own, stored under
  // the pack object's name. Both must be stored before Show().
  void Awards(int total, int inPack) {
    ASSERT_TRUE(store.Store().SetInt("Awards", total));
    ASSERT_TRUE(store.Store().SetInt("Pack2Awards", inPack));
  }
  // Switching off and on makes the lock judge the stored counts afresh, as when the pack comes
  // into view again.
  void Show() {
    lockObject->SetActive(false);
    lockObject->SetActive(true);
  }

  // Members are built in this order, so the store is installed before the engine exists, and the
  // engine is gone before the store is.
  TrackerStore store;
  ScopedPrefs installed{store.Store()};
  Engine engine;
  HeadlessDriver driver{engine, 50.0f};
  LevelPack* pack = nullptr;
  GameObject* lockObject = nullptr;
  LevelPackLock* lock = nullptr;
  Button* button = nullptr;
};

TEST_F(PackLock, BelowTheRequirementShowsTheCountsAndStaysLocked) {
  Awards(7, 2);
  Show();
  // 200 frames at 50 a second are 4 s, longer than the whole unlock takes, so a late start would
  // show as well.
  driver.RunFrames(200);
  EXPECT_EQ(lock->awards->text, "2/12");
  EXPECT_EQ(lock->unlockAwards->text, "7/10");
  EXPECT_TRUE(lock->lockMask->ActiveSelf());
  EXPECT_FALSE(button->interactable);
  EXPECT_FALSE(lock->unlocking);
}

TEST_F(PackLock, PackThatNeedsNoAwardsShowsOpenWithoutTheAnimation) {
  pack->awardRequirement = 0;
  Awards(0, 0);
  Show();
  EXPECT_FALSE(lock->lockMask->ActiveSelf());
  EXPECT_TRUE(button->interactable);
  EXPECT_TRUE(lock->packAwards->ActiveSelf());
  EXPECT_FALSE(lock->unlocking);
  // The flag marks a played animation, not an open pack, so it stays 0 here.
  EXPECT_EQ(store.Store().GetInt("ShownUnlockPack2"), 0);
}

TEST_F(PackLock, ReachingTheRequirementPlaysTheUnlockOnceThenShowsOpen) {
  Awards(10, 3);
  Show();
  // Stored as the animation starts, not when it ends.
  EXPECT_EQ(store.Store().GetInt("ShownUnlockPack2"), 1);
  EXPECT_TRUE(lock->unlocking);
  driver.RunFrames(20);  // 0.4 s: still waiting, silent
  EXPECT_FALSE(lock->unlockSound->IsPlaying());
  driver.RunFrames(30);  // 1 s: shaking, and the rattle with it
  EXPECT_TRUE(lock->shake);
  EXPECT_TRUE(lock->unlockSound->IsPlaying());
  EXPECT_FALSE(button->interactable);
  // Taken while the padlock still shakes, before the cover moves, as the base for the slide
  // measured below.
  const float coverStart = lock->lockMask->transform().Position().y;
  driver.RunFrames(60);  // past 2 s: the padlock opened, the cover slides
  EXPECT_FALSE(lock->shake);
  EXPECT_EQ(lock->lockImage->transform().LocalPosition(), lock->startPos);
  EXPECT_FALSE(lock->lockedImage->ActiveSelf());
  EXPECT_TRUE(lock->unlockedImage->ActiveSelf());
  // Now 150 frames or 3 s in, well past the 0.5 s fall that follows the opening. Even at the
  // lowest speed, 10, the cover rises 10 * 0.5 = 5 units.
  driver.RunFrames(40);
  EXPECT_FALSE(lock->lockMask->ActiveSelf());
  EXPECT_GT(lock->lockMask->transform().Position().y, coverStart + 5.0f);  // about 0.5 s at 10 to 20
  EXPECT_TRUE(button->interactable);

  // The next time the pack shows, it is open at once.
  lock->lockMask->SetActive(true);
  // Cover, button and flag are put back to the locked state by hand, so the checks after Show()
  // can't pass on what the animation left behind.
  button->interactable = false;
  lock->unlocking = false;
  Show();
  EXPECT_FALSE(lock->lockMask->ActiveSelf());
  EXPECT_TRUE(button->interactable);
  EXPECT_FALSE(lock->unlocking);
}

}  // namespace
}  // namespace voltrix::test
