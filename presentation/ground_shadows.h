#pragma once
// Blob shadows: a soft dark disc laid on the ground where the light, cast from an object, meets
// it. They ground cars and moving parts on the graphics presets that draw no shadow maps. A
// moving caster's shadow follows it every frame; a static object's is placed once (stretched
// along the ground for a tall one). Rays go into the physics world of the component's own
// scene, since runs keep several side by side.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"

namespace voltrix {

class OptionsMenu;

/// Keeps its own object (the shadow) on the ground under a moving caster.
class ShadowOnGround final : public Component {
 public:
  VOLTRIX_COMPONENT(ShadowOnGround)
  /// The ray starts at its position.
  Handle<GameObject> caster;
  /// Lift above the ground along its normal, units; the longest ray, units.
  float groundOffset = 0.03f;
  float rayLength = 20.0f;
  /// Set in the scene; not used (the shadow follows every frame).
  bool continuous = true;
  /// Lie flat on the ground.
  bool matchRotation = true;
  int groundMask = kAllLayers;
  /// Its forward direction is the light's direction.
  Handle<GameObject> lightDirection;
  PhysicsWorldRef thisScene;

  void Start() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
};

/// Places a static object's shadow once the ground below it exists.
class ShadowPlacement final : public Component {
 public:
  VOLTRIX_COMPONENT(ShadowPlacement)
  Handle<GameObject> lightTrans;
  Handle<GameObject> shadowObject;
  float offset = 0.1f;
  int groundMask = kAllLayers;
  PhysicsWorldRef thisScene;

  void Start() override;
  Routine Place();
  void VisitFields(FieldVisitor& v) override;
};

/// Places a tall static object's shadow once, stretched from its foot to where the light from
/// it meets the ground.
class ShadowRiser final : public Component {
 public:
  VOLTRIX_COMPONENT(ShadowRiser)
  Handle<GameObject> lightTrans;
  Handle<GameObject> shadowObject;
  /// Added to the shadow's length; shift along the shadow's own forward direction (units).
  float scaleOffset = 0.0f;
  float positionOffset = 0.0f;
  /// Per yaw in `rotations` (degrees), the length and shift used instead; parallel lists.
  std::vector<float> scaleOverrides;
  std::vector<float> positionOverrides;
  std::vector<float> rotations;
  float offset = 0.1f;
  int groundMask = kAllLayers;
  PhysicsWorldRef thisScene;

  void Start() override;
  Routine Rise();
  void VisitFields(FieldVisitor& v) override;
};

/// Hides its own object (a blob shadow) on the presets that draw real shadows, 2 and up.
class StandaloneShadow final : public Component {
 public:
  VOLTRIX_COMPONENT(StandaloneShadow)
  Handle<OptionsMenu> options;
  void Start() override { Apply(); }
  /// Shows or hides the object by the preset `options` holds now.
  void Apply();
  /// Every standalone shadow, hidden or not, follows the options again (after a preset change).
  static void ApplyAll();
  /// Whether blob shadows show on a preset.
  static bool ShownOn(int preset) { return preset != 2 && preset != 3; }
  void VisitFields(FieldVisitor& v) override;
};

/// The shared look of blob shadows: a soft round dark disc, blended, drawn after the ground.
MaterialPtr BlobShadowMaterial();

/// A blob shadow `size.x` wide and `size.y` long (units) under `parent`: a flat disc tagged
/// "NoScan" (a scan leaves it be), casting and receiving no shadows, hidden or shown on the
/// presets as StandaloneShadow says.
GameObject* MakeBlobShadow(Transform* parent, glm::vec2 size, Handle<OptionsMenu> options);

/// Gives every model of a vehicle catalogue a blob shadow that follows the model over the ground
/// along `light`'s forward direction; run cars and the vehicle screen's display model are copies
/// of these models, so they all carry one.
void AddVehicleShadows(std::vector<Handle<GameObject>> models, Handle<GameObject> light,
                       Handle<OptionsMenu> options, int groundMask);

}  // namespace voltrix
