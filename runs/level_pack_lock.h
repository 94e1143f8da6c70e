#pragma once
// The padlock over a pack button of the pack selection: the pack's award count, the total
// over the pack's requirement, and, the first time the total reaches the requirement, a
// shake of the padlock and the cover sliding away. Afterwards the pack shows open at once.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"

namespace voltrix {

class AudioSource;
class Button;
class LevelPack;
class Text;

/// The lock of one pack button.
class LevelPackLock final : public Component {
 public:
  VOLTRIX_COMPONENT(LevelPackLock)
  LevelPackLock() = default;
  LevelPackLock(const LevelPackLock&) = default;

  Handle<LevelPack> pack;
  /// Awards earned in the pack over its maximum ("7/12").
  Handle<Text> awards;
  /// Total awards over the pack's requirement ("12/40").
  Handle<Text> unlockAwards;
  /// Played as the padlock starts to shake.
  Handle<AudioSource> unlockSound;
  /// The padlock picture, shaken.
  Handle<GameObject> lockImage;
  /// Closed and open padlock pictures.
  Handle<GameObject> lockedImage;
  Handle<GameObject> unlockedImage;
  /// The pack's award count panel.
  Handle<GameObject> packAwards;
  /// An unlock animation is running.
  bool unlocking = false;
  /// The padlock is shaking.
  bool shake = false;
  /// Amplitude (units) and speed (cycles per second of real time) of the shake.
  float shakeAmount = 0.0f;
  float shakeSpeed = 0.0f;
  /// Seconds the cover takes to slide away.
  float fallTime = 0.0f;
  /// Speed of the cover over the slide (units per second), sampled evenly from 0 to 1.
  std::vector<float> fallAnim;
  /// Current shake offset, units.
  float shaking = 0.0f;
  /// Rest position of the padlock, local coordinates.
  glm::vec3 startPos{0.0f};
  /// The cover over the locked pack button.
  Handle<GameObject> lockMask;
  /// The pack button; clickable once unlocked.
  Handle<Button> button;

  /// Refreshes the counts and the lock each time the pack button shows.
  void OnEnable() override;
  /// Moves the shaking padlock.
  void Update() override;
  /// Marks the unlock as shown and plays it.
  void Unlock();
  /// The unlock: shake, open the padlock, slide the cover away, enable the button.
  Routine PopLock(bool showLock);

  /// `fallAnim` at `t` in [0, 1], linear between samples; 1 without samples.
  float FallSpeed(float t) const;

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
