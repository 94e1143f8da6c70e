/*
 * Compares the stored award total with the pack's requirement whenever the pack button is enabled,
 * then leaves the lock as it stands, opens it at once or plays the unlock. OnEnable makes that
 * choice, and Unlock records the unlock as shown before it starts the PopLock routine. PopLock and
 * Update share `shake`: the routine switches it on and off, and Update moves the padlock while it
 * is on.
 */
#include "levels/progress_keys.h"
#include "runs/level_pack_lock.h"

#include <algorithm>
#include <cmath>

#include "levels/level_catalogue.h"
#include "platform/audio/audio_source.h"
#include "platform/core/time.h"
#include "platform/prefs/prefs.h"
#include "platform/util/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"

namespace voltrix {


void LevelPackLock::OnEnable() {
  const LevelPack* shown = pack.Get();
  if (!shown) return;
  const int total = Prefs().GetInt(StoreKey::Awards);
  if (Text* label = awards.Get())
    label->text = std::to_string(Prefs().GetInt(PackKeys(*shown).Awards())) + "/" + std::to_string(3 * shown->levels.size());
  if (Text* label = unlockAwards.Get())
    label->text = std::to_string(total) + "/" + std::to_string(shown->awardRequirement);
  if (total < shown->awardRequirement) return;
  // A pack that requires 0 awards opens without the animation, as does one whose flag is already
  // exactly 1.
  if (Prefs().GetInt(PackKeys(*shown).ShownUnlock()) != 1 && shown->awardRequirement != 0) {
    Unlock();
    return;
  }
  SetShown(lockMask, false);
  if (Button* b = button.Get()) b->interactable = true;
  SetShown(packAwards, true);
}

void LevelPackLock::Update() {
  if (!shake) return;
  // A triangle wave from 0 up to the amplitude and back, on the real clock.
  const float phase = Time::UnscaledTime() * shakeSpeed;
  // At phase 3.25 the fraction is 0.25 and the wave 0.5; it peaks at 1 for a fraction of 0.5.
  const float wave = 1.0f - std::abs(2.0f * (phase - std::floor(phase)) - 1.0f);
  shaking = wave * shakeAmount;
  if (GameObject* padlock = lockImage.Get())
    padlock->transform().SetLocalPosition(startPos + glm::vec3(shaking, shaking, shaking));
}

void LevelPackLock::Unlock() {
  if (const LevelPack* shown = pack.Get())
    if (!Prefs().SetInt(PackKeys(*shown).ShownUnlock(), 1)) Log::Warning("The pack unlock could not be stored");
  StartRoutine(PopLock(true));
}

float LevelPackLock::FallSpeed(float t) const {
  if (fallAnim.empty()) return 1.0f;
  if (fallAnim.size() == 1) return fallAnim[0];
  const float at = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(fallAnim.size() - 1);
  // The cap lets t = 1 reach the final sample: with 3 samples, `at` is 2, i is 1 and f is 1. The
  // early returns above keep size() - 2 from wrapping.
  const std::size_t i = std::min(static_cast<std::size_t>(at), fallAnim.size() - 2);
  const float f = at - static_cast<float>(i);
  return fallAnim[i] + (fallAnim[i + 1] - fallAnim[i]) * f;
}

Routine LevelPackLock::PopLock(bool showLock) {
  // `unlocking` is not cleared at the end, so a second call finishes here.
  if (unlocking) co_return;
  unlocking = true;
  co_await WaitRealSeconds(0.5f);
  shake = true;
  if (AudioSource* sound = unlockSound.Get()) sound->Play();
  co_await WaitRealSeconds(1.1f);
  shake = false;
  // Update stops at whatever offset it last set, so the padlock is put back at rest here.
  if (GameObject* padlock = lockImage.Get()) padlock->transform().SetLocalPosition(startPos);
  co_await WaitRealSeconds(0.4f);
  SetShown(lockedImage, false);
  if (showLock) SetShown(unlockedImage, true);
  SetShown(packAwards, true);
  float moveTime = fallTime;
  // With fallTime 2 and moveTime 1.5, the speed is sampled at t = 0.25. A fallTime of 0 skips the
  // loop and its division.
  while (moveTime > 0.0f) {
    if (GameObject* mask = lockMask.Get()) {
      const float speed = FallSpeed(1.0f - moveTime / fallTime);
      mask->transform().SetPosition(mask->transform().Position() + glm::vec3(0, Time::DeltaTime() * speed, 0));
    }
    moveTime -= Time::DeltaTime();
    co_await NextFrame();
  }
  SetShown(lockMask, false);
  if (Button* b = button.Get()) b->interactable = true;
}

void LevelPackLock::VisitFields(FieldVisitor& v) {
  Field(v, "pack", pack);
  Field(v, "awards", awards);
  Field(v, "unlockAwards", unlockAwards);
  Field(v, "unlockSound", unlockSound);
  Field(v, "lockImage", lockImage);
  Field(v, "lockedImage", lockedImage);
  Field(v, "unlockedImage", unlockedImage);
  Field(v, "packAwards", packAwards);
  Field(v, "unlocking", unlocking);
  Field(v, "shake", shake);
  Field(v, "shakeAmount", shakeAmount);
  Field(v, "shakeSpeed", shakeSpeed);
  Field(v, "fallTime", fallTime);
  Field(v, "fallAnim", fallAnim);
  Field(v, "shaking", shaking);
  Field(v, "startPos", startPos);
  Field(v, "lockMask", lockMask);
  Field(v, "button", button);
}

}  // namespace voltrix
