#pragma once
// The vehicle controller: builds a drivable car from a catalogue entry and turns its three
// control inputs into forces once per simulation step. The chassis rests on four rays, one per
// wheel mount; each pushes it with a spring and damper along the ground's normal, a sideways
// friction force, and the drive and brake forces (vehicle_wheels.cpp). Between steps the
// visible body is tilted for effect, which never touches the physics.
#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "effects/set_all_materials.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/material.h"
#include "platform/render/skid_marks.h"
#include "simulation/friction_curve.h"
#include "simulation/vehicle_data.h"

namespace voltrix {

class EngineSounds;

/// Drives one car: the player's, a scripted car or the multiplayer opponent. The template in the
/// level carries the catalogue, which every copy shares.
class VehicleController2 final : public Component {
 public:
  VOLTRIX_COMPONENT(VehicleController2)
  VehicleController2() = default;
  VehicleController2(const VehicleController2&) = default;

  /// The catalogue and the handling per class (indexed by VehicleType).
  std::vector<VehicleData> vehicles;
  std::vector<VehicleStats> vehicletypes;
  /// Number of the vehicle to spawn.
  int selectedVehicle = 0;
  /// `type` of the spawned vehicle.
  int selectedType = 0;
  /// The copy of the vehicle's model.
  Handle<GameObject> currentVehicle;
  /// The collision part ("Col"), re-attached directly under the controller.
  Handle<GameObject> currentCol;
  /// Copy of the body drawn when the car is hidden.
  Handle<GameObject> silhouette;
  /// Root of the visible model; tilted for effect.
  Handle<Transform> vehicleBody;
  /// Speed below which braking adds the full-stop force, and its coefficient (negative).
  float fullStopThreshold = 0.0f;
  float fullStopForce = 0.0f;
  /// Body tilt tuning.
  float bodyThrottleRotate = 0.0f;
  float bodyBrakeRotate = 0.0f;
  float bodyTiltSpeed = 0.0f;
  float bodySteerRotate = 0.0f;
  /// The car's physical body.
  Handle<RigidBody> thisRigid;
  /// Centre-of-mass shift, in units of the collision mesh's height.
  glm::vec3 centerOfMass{0.0f};
  /// Control inputs, written by a runner; 0 when idle; positive steering steers right.
  float throttle = 0.0f;
  float steering = 0.0f;
  float brake = 0.0f;
  /// Body animation state.
  glm::vec3 lastPos{0.0f};
  glm::vec3 vel{0.0f};
  glm::vec3 localVel{0.0f};
  float bodyTilt = 0.0f;
  /// True once the vehicle is built; nothing runs before.
  bool spawned = false;
  /// At least two wheels touched the ground in the last step.
  bool grounded = false;
  /// Holder of the laid skid marks; detached from the car at creation.
  Handle<GameObject> skidMarks;
  /// Velocity of the platform the car stands on; zero otherwise.
  glm::vec3 parentVelocity{0.0f};
  /// Plays the engine loop; its clip is the spawned vehicle's engine sound.
  Handle<AudioSource> engineSource;
  /// Animates the engine loop; its pitches are the spawned vehicle's.
  Handle<EngineSounds> engineSounds;
  /// Paints the silhouette; without it there is no silhouette and no hidden-car check.
  Handle<SetAllMaterials> materialSetter;
  /// Material of the silhouette.
  MaterialPtr silhouetteMat;
  /// Layers that can hide the car from the camera, and whether the check runs.
  int camVisibleMask = 0;
  bool checkCam = true;
  /// The main camera, when the check runs.
  Handle<Transform> camera;
  /// Where the check looks at the camera from, in the car's own space: the middle of the body.
  /// The car's origin sits on the road and dips below it on its springs, so a ray from there
  /// would meet the road's own underside.
  glm::vec3 hiddenCheckPoint{0.0f};
  /// World in which this car casts its rays.
  PhysicsWorldRef thisScene;
  /// Whether the models move with the drive: the wheels follow their springs and spin, the body
  /// tilts, skidding tyres leave marks. Nothing else reads them, so runs that no camera shows go
  /// without.
  bool animateModels = true;
  /// Suspension mounts: front right, front left, back right, back left; 0 and 1 are steered.
  std::vector<Handle<Transform>> wheelPositions;
  /// The wheel parts of the model, same order.
  std::vector<Handle<Transform>> wheels;
  /// Suspension travel added to the wheel size.
  float suspensionDistance = 0.0f;
  /// Wheel diameter and the wheel centre's sideways offset, measured from the model.
  float wheelSize = 0.0f;
  float wheelOffset = 0.0f;
  /// Length of each wheel ray: `wheelSize` + `suspensionDistance`.
  float springLength = 0.0f;
  /// Layers the wheel rays hit.
  int collisionMask = 0;
  /// Spring force at full compression, and damper coefficient.
  float spring = 0.0f;
  float damp = 0.0f;
  /// Compression of each wheel in the previous step.
  std::array<float, 4> previousCompressions{};
  /// Sideways friction settings.
  float frictionSleepVelocity = 0.0f;
  float dynamicFriction = 0.0f;
  /// Friction response to the sideways slip speed (units per second).
  FrictionCurve frictionCurve;
  /// Receives the skid marks.
  Handle<SkidMarks> skidMarkCreator;
  /// Per wheel, the index of the last skid-mark section, or -1.
  std::array<int, 4> lastSkids{};
  /// Sideways speed above which a wheel skids, and the speed at which a mark is fully opaque
  /// (units per second).
  float minSkidVelocity = 0.0f;
  float maxSkidVelocity = 0.0f;
  /// Speed measure of the last step: body speed minus platform speed.
  float magnitude = 0.0f;
  /// Copy of the class's `maxSpeed`.
  float maxSpeed = 0.0f;
  /// Sum of the four wheels' skid opacities, and of their compression ratios, divided by 4.
  float averageSkid = 0.0f;
  float averageSpringForce = 0.0f;
  /// Draws the wheel rays and forces for the developer.
  bool debug = false;

  /// Detaches the skid-mark holder and records the world of the scene the car was made in.
  void Awake() override;
  /// Destroys the skid-mark holder with the car.
  void OnDestroy() override;

  /// Sets the world this car casts its rays in (after the runner moved it into a scene).
  void ChangePhysicsScene(PhysicsWorldRef simScene);
  /// Builds the car of `selectedVehicle` from its model.
  void SpawnVehicle();
  /// The per-step update after the world was advanced: the wheel step, once spawned.
  void ControlUpdate();
  /// The wheel step: casts the four rays and applies the ground forces for the next step.
  void WheelColliders();
  /// Places wheel `index` at its suspension height for `compression` (units) and spins it by
  /// the forward speed `pointVel.z` (units per second) of its mount.
  void ApplyVisualPositions(int index, float compression, const glm::vec3& pointVel);
  /// The body animation: pitch and roll of the visible body, and the hidden-car check.
  void FixedUpdate() override;

  /// The fields in order, for copying and inspection.
  void VisitFields(FieldVisitor& v) override;

 private:
  // The hidden silhouette copy of a body part, and the camera the hidden-car check watches.
  void MakeSilhouette(Transform& body);
};

}  // namespace voltrix
