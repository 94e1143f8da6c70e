/*
 * Runs a scan as a routine: it swaps the object's materials for one scan material, moves that
 * material's cut value a step per frame, and puts the originals back at the end. Both kinds of
 * scan lead to Animate and differ in the parts collected, the choice of material and whether the
 * object is hidden meanwhile. Handles are checked again after each wait, since the object or its
 * parts may be destroyed while the scan runs.
 */
#include "presentation/scan_effect.h"

#include <cassert>

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/rigid_body.h"

namespace voltrix {

namespace {

constexpr const char* kCutHeight = "_CutHeight";

// Collects `object` and its descendants (inactive ones too: the road is hidden while it is
// collected) that `take` accepts.
template <class F>
void Collect(GameObject& object, F& take, std::vector<Handle<MeshRenderer>>& out) {
  if (MeshRenderer* renderer = object.GetComponent<MeshRenderer>())
    if (take(object)) out.push_back(renderer);
  // A refused object does not shut out its children: an accepted mesh under a NoScan parent is
  // still collected.
  const Transform& t = object.transform();
  for (std::size_t i = 0; i < t.ChildCount(); ++i) Collect(t.GetChild(i)->gameObject(), take, out);
}

float MoveTowards(float current, float target, float maxDelta) {
  // Lands exactly on the target: from 0.9 towards 1 with a step of 0.3 the result is 1, not 1.2.
  // The loop in Animate ends on an exact comparison and relies on this.
  if (target > current) return current + maxDelta >= target ? target : current + maxDelta;
  return current - maxDelta <= target ? target : current - maxDelta;
}

}  // namespace

void ScanEffect::ScanObject(GameObject* scanObject, float scanStart, float scanEnd,
                            float scanSpeed, float gridScale, bool bigMat) {
  StartRoutine(ScanAnimation(scanObject, scanStart, scanEnd, scanSpeed, gridScale, bigMat));
}

void ScanEffect::ScanObjectRigid(GameObject* scanObject, float scanStart, float scanEnd,
                                 float scanSpeed) {
  StartRoutine(RigidScanAnimation(scanObject, scanStart, scanEnd, scanSpeed));
}

Routine ScanEffect::ScanAnimation(Handle<GameObject> scanObject, float scanStart, float scanEnd,
                                  float scanSpeed, float gridScale, bool bigMat) {
  static_cast<void>(gridScale);
  return Animate(std::move(scanObject), scanStart, scanEnd, scanSpeed, bigMat, false);
}

Routine ScanEffect::RigidScanAnimation(Handle<GameObject> scanObject, float scanStart,
                                       float scanEnd, float scanSpeed) {
  return Animate(std::move(scanObject), scanStart, scanEnd, scanSpeed, true, true);
}

Routine ScanEffect::Animate(Handle<GameObject> scanObject, float scanStart, float scanEnd,
                            float scanSpeed, bool bigMat, bool rigidOnly) {
  assert(scanSpeed > 0.0f && "a scan needs a positive speed");
  GameObject* object = scanObject.Get();
  if (!object) co_return;
  // A whole-object scan hides the object while its materials are swapped; loose pieces stay.
  if (!rigidOnly) object->SetActive(false);
  MaterialPtr scanMat = bigMat ? scanMatBig : scanMatSmall;

  std::vector<Handle<MeshRenderer>> setObjects;
  auto take = [rigidOnly](const GameObject& o) {
    return rigidOnly ? o.GetComponent<RigidBody>() != nullptr : o.tag != "NoScan";
  };
  Collect(*object, take, setObjects);
  std::vector<std::vector<MaterialPtr>> originalMats;
  for (const Handle<MeshRenderer>& part : setObjects) {
    MeshRenderer* renderer = part.Get();
    originalMats.push_back(renderer->sharedMaterials());
    // One entry per material slot keeps the slot count; the originals saved above share their
    // index with `setObjects`.
    renderer->SetSharedMaterials(
        std::vector<MaterialPtr>(renderer->sharedMaterials().size(), scanMat));
  }

  // Set before the object is shown again, or it could first appear at an earlier scan's cut.
  if (scanMat) scanMat->SetFloat(kCutHeight, scanStart);
  object->SetActive(true);
  lastPitch = pitchRandom.Range(minPitch, maxPitch);
  float scan = scanStart;
  for (;;) {
    // Tested before the step, so the end value gets a frame of its own before the materials
    // return; equal start and end finish without waiting.
    if (scan == scanEnd) {
      if (!scanObject) co_return;
      for (std::size_t i = 0; i < setObjects.size(); ++i)
        if (MeshRenderer* renderer = setObjects[i].Get())
          renderer->SetSharedMaterials(originalMats[i]);
      if (GameObject* grid = buildGrid.Get()) grid->SetActive(false);
      co_return;
    }
    // A destroyed object takes its parts with it: nothing is left to restore.
    if (!scanObject) co_return;
    // From 2 to -10 at speed 4 takes 3 seconds of game time, while the grid rises from -2 to 10.
    scan = MoveTowards(scan, scanEnd, scanSpeed * Time::DeltaTime());
    if (scanMat) scanMat->SetFloat(kCutHeight, scan);
    if (GameObject* grid = buildGrid.Get()) grid->transform().SetPosition({0.0f, -scan, 0.0f});
    co_await EndOfFrame();
  }
}

void ScanEffect::VisitFields(FieldVisitor& v) {
  Field(v, "buildGrid", buildGrid);
  Field(v, "gridExpandTime", gridExpandTime);
  Field(v, "minPitch", minPitch);
  Field(v, "maxPitch", maxPitch);
}

}  // namespace voltrix
