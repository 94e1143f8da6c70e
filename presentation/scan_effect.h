#pragma once
// The scan effect: an object appears as if built up by a scanner. Every mesh of the object is
// drawn for a moment with a scan material whose cut value moves from a start to an end at a
// fixed speed, while a grid travels with the cut; then the object's own materials come back.
//
// The cut value runs opposite to world height: at cut value c the grid stands at height -c, so a
// falling cut value is a rising grid.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/random.h"

namespace voltrix {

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
  /// Range of the scan sound's random pitch.
  float minPitch = 0.9f;
  float maxPitch = 1.1f;
  /// Pitch drawn for the last scan's sound (there is no audio layer yet; the draw is kept so
  /// the sound can be played at it).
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

}  // namespace voltrix
