#pragma once
// The scan effect: an object appears as if built up by a scanner. Every mesh of the object is
// drawn for a moment with a scan material whose cut value moves from a start to an end at a
// fixed speed, while a grid travels with the cut; then the object's own materials come back.
//
// The cut value runs opposite to world height: at cut value c the grid stands at height -c, so a
// falling cut value is a rising grid.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/random.h"

namespace voltrix {

class AudioSource;

/// Reveals roads and vehicle models.
class ScanEffect final : public Component {
 public:
  VOLTRIX_COMPONENT(ScanEffect)

  /// Scan material for small objects (the vehicle display model).
  MaterialPtr scanMatSmall;
  /// Scan material for a whole road and for loose road pieces.
  MaterialPtr scanMatBig;
  /// The grid that travels with the cut.
  Handle<GameObject> buildGrid;
  /// Set in the scene; not used.
  float gridExpandTime = 0.0f;
  /// Plays the scan sound (its clip) from the start of each scan; may be none.
  Handle<AudioSource> soundSource;
  /// Range of the scan sound's random pitch (playback rate, 1 = as recorded).
  float minPitch = 0.9f;
  float maxPitch = 1.1f;
  /// Pitch drawn for the latest scan's sound.
  float lastPitch = 1.0f;

  /// Starts ScanAnimation with the same arguments; `gridScale` has no effect.
  void ScanObject(GameObject* scanObject, float scanStart, float scanEnd, float scanSpeed,
                  float gridScale, bool bigMat);
  /// Scan of a whole object. Cut values in world units (negated heights), `scanSpeed` in cut
  /// units per second of game time (> 0); `bigMat` picks `scanMatBig`.
  Routine ScanAnimation(Handle<GameObject> scanObject, float scanStart, float scanEnd,
                        float scanSpeed, float gridScale, bool bigMat);
  /// Starts RigidScanAnimation.
  void ScanObjectRigid(GameObject* scanObject, float scanStart, float scanEnd, float scanSpeed);
  /// Scan of only the parts of the object that carry a rigid body, with `scanMatBig`.
  Routine RigidScanAnimation(Handle<GameObject> scanObject, float scanStart, float scanEnd,
                             float scanSpeed);

  void VisitFields(FieldVisitor& v) override;

 private:
  // The scan itself; `rigidOnly` collects only parts with a rigid body and leaves the object
  // shown while it collects.
  Routine Animate(Handle<GameObject> scanObject, float scanStart, float scanEnd, float scanSpeed,
                  bool bigMat, bool rigidOnly);
  Random pitchRandom{0x5ca2};
};

/// The scan sound: a buzzing tone sweeping up from about 220 Hz to 1.3 kHz over `seconds`, with
/// a soft start and end, the same on every build.
AudioClipPtr SynthScanSweep(float seconds = 1.2f);

}  // namespace voltrix
