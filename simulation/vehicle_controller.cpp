#include "simulation/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/maths.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "simulation/vehicle_sounds.h"

namespace voltrix {

namespace {

// Every part of a model, the root included, in hierarchy order (depth first).
void CollectParts(Transform& root, std::vector<Transform*>& out) {
  out.push_back(&root);
  for (std::size_t i = 0; i < root.ChildCount(); ++i) CollectParts(*root.GetChild(i), out);
}

// The world-space box of a part's own mesh, as it stands now; empty without a mesh.
Bounds PartWorldBounds(const Transform& part) {
  if (const MeshFilter* filter = part.gameObject().GetComponent<MeshFilter>())
    if (const auto& mesh = filter->SharedMesh()) return mesh->BoundsUnder(part.LocalToWorldMatrix());
  return Bounds{};
}

// Height of a collision part's shape in its own units.
float ColliderHeight(const GameObject& col) {
  const Collider* shape = col.GetComponent<Collider>();
  if (!shape) return 1.0f;
  const Collider::Shape described = shape->Describe();
  if (described.kind == Collider::Shape::Kind::Mesh)
    return described.mesh ? described.mesh->LocalBounds().Size().y : 1.0f;
  if (described.kind == Collider::Shape::Kind::Box) return described.size.y;
  if (described.kind == Collider::Shape::Kind::Sphere) return 2.0f * described.radius;
  return described.direction == 1 ? described.height : 2.0f * described.radius;
}

int WheelIndex(const std::string& name) {
  if (name == "FR") return 0;
  if (name == "FL") return 1;
  if (name == "BR") return 2;
  if (name == "BL") return 3;
  return -1;
}

}  // namespace

void VehicleController2::Awake() {
  // Marks stay where they were laid while the car moves on.
  if (GameObject* marks = skidMarks.Get()) marks->transform().SetParent(nullptr, true);
  if (Scene* scene = gameObject().GetScene()) thisScene = PhysicsWorldRef(scene);
}

void VehicleController2::OnDestroy() {
  if (GameObject* marks = skidMarks.Get()) Destroy(marks);
}

void VehicleController2::ChangePhysicsScene(PhysicsWorldRef simScene) { thisScene = simScene; }

void VehicleController2::SpawnVehicle() {
  if (selectedVehicle < 0 || selectedVehicle >= static_cast<int>(vehicles.size())) return;
  const VehicleData& entry = vehicles[static_cast<std::size_t>(selectedVehicle)];

  // 1. The model's copy hangs from the controller at its pose.
  GameObject* model = nullptr;
  if (const GameObject* modelTemplate = entry.modelTemplate.Get()) {
    model = Instantiate(*modelTemplate, transform().Position(), transform().Rotation(), &transform());
    model->SetActive(true);
  }
  currentVehicle = model;
  selectedType = static_cast<int>(entry.type);

  float colHeight = 1.0f;
  if (model) {
    std::vector<Transform*> parts;
    CollectParts(model->transform(), parts);

    // 2. Wheel size and offset from the front right wheel's box along the world axes, so the
    // spawn rotation cannot change them.
    for (Transform* part : parts) {
      if (part->gameObject().name != "FR") continue;
      const Bounds box = PartWorldBounds(*part);
      wheelOffset = box.Center().x - part->Position().x;
      wheelSize = box.Size().y;
    }

    // 3. One visible wheel per mount.
    wheels.assign(wheelPositions.size(), Handle<Transform>{});

    // 4. Mounts at the wheels' pivots, shifted to the wheel centres and half a wheel up; the
    // collision part moved under the controller so tilting the body never moves it.
    for (Transform* part : parts) {
      const std::string& name = part->gameObject().name;
      if (const int index = WheelIndex(name); index >= 0) {
        if (index >= static_cast<int>(wheelPositions.size())) continue;
        Transform* mount = wheelPositions[static_cast<std::size_t>(index)].Get();
        if (!mount) continue;
        const float side = (index == 0 || index == 2) ? 1.0f : -1.0f;
        mount->SetLocalPosition(part->LocalPosition() + side * wheelOffset * glm::vec3(1, 0, 0) +
                                glm::vec3(0, wheelSize * 0.5f, 0));
        wheels[static_cast<std::size_t>(index)] = part;
        part->SetParent(mount, true);
      } else if (name == "Col") {
        part->SetParent(&transform(), true);
        currentCol = &part->gameObject();
        colHeight = ColliderHeight(part->gameObject());
      } else if (part->gameObject().CompareTag("Body") && materialSetter && silhouetteMat) {
        MakeSilhouette(*part);
      }
    }
  }

  // 5. Each ray reaches from the mount to the bottom of a fully extended wheel.
  springLength = wheelSize + suspensionDistance;

  // 6. The centre of mass from the colliders, shifted in units of the collision mesh's height.
  if (RigidBody* body = thisRigid.Get()) body->SetCenterOfMass(body->CenterOfMass() + colHeight * centerOfMass);

  // 7. The vehicle's own engine note, at its own pitches (the engine sound takes its ranges
  // when it starts, which is after this).
  vehicleBody = model ? &model->transform() : nullptr;
  if (AudioSource* source = engineSource.Get()) source->clip = EngineClip(entry.engineSound);
  if (EngineSounds* sounds = engineSounds.Get()) {
    sounds->minPitch = entry.minPitch;
    sounds->maxPitch = entry.maxPitch;
  }

  // 8. The class's speed limit, then the car is live.
  if (selectedType >= 0 && selectedType < static_cast<int>(vehicletypes.size()))
    maxSpeed = vehicletypes[static_cast<std::size_t>(selectedType)].maxSpeed;
  lastPos = transform().Position();
  gameObject().SetActive(true);
  if (GameObject* copy = silhouette.Get(); copy && materialSetter && silhouetteMat) {
    copy->SetActive(true);
    materialSetter->SetAllMats(*copy, silhouetteMat);
    copy->SetActive(false);
  }
  spawned = true;
}

void VehicleController2::MakeSilhouette(Transform& body) {
  // A copy of the body with its children, in the same place, drawn in one flat material and
  // shown only while scenery hides the car. It is painted once the car is active (the setter
  // paints active renderers only, and a car is copied from an inactive template).
  GameObject* copy = Instantiate(body.gameObject(), body.Position(), body.Rotation(), body.Parent());
  copy->name = body.gameObject().name + " Silhouette";
  copy->tag = "Untagged";
  silhouette = copy;
  std::vector<Transform*> parts;
  CollectParts(body, parts);
  Bounds box;
  for (const Transform* part : parts) box.Encapsulate(PartWorldBounds(*part));
  hiddenCheckPoint = box.empty ? glm::vec3(0.0f) : transform().InverseTransformPoint(box.Center());
  if (checkCam)
    if (Camera* main = Camera::Main()) camera = &main->transform();
}

void VehicleController2::ControlUpdate() {
  if (spawned) WheelColliders();
}

void VehicleController2::FixedUpdate() {
  if (!spawned) return;
  const float dt = Time::FixedDeltaTime();
  const float classMaxSpeed =
      selectedType >= 0 && selectedType < static_cast<int>(vehicletypes.size())
          ? vehicletypes[static_cast<std::size_t>(selectedType)].maxSpeed
          : 0.0f;

  // 1. Velocity from the change of position, in world and in the car's own axes.
  const glm::vec3 position = transform().Position();
  vel = dt > 0.0f ? (position - lastPos) / dt : glm::vec3(0.0f);
  localVel = transform().InverseTransformDirection(vel);
  const float speed = glm::length(vel);

  // 2. Nose up under throttle (less as the car nears its top speed), nose down under braking.
  float target = 0.0f;
  if (brake == 0.0f && grounded) {
    target = classMaxSpeed != 0.0f ? (1.0f - speed / classMaxSpeed) * throttle : 0.0f;
  } else if (speed > 0.2f && grounded) {
    target = -(bodyBrakeRotate * brake * brake * localVel.z);
  }

  // 3. The tilt follows its target smoothly.
  const float factor = std::clamp(dt * bodyTiltSpeed, 0.0f, 1.0f);
  bodyTilt = bodyTilt + (target - bodyTilt) * factor;

  // 4. Only the visible body turns; collision part and mounts hang from the controller.
  if (Transform* body = animateModels ? vehicleBody.Get() : nullptr)
    body->SetLocalRotation(QuatFromEuler({bodyTilt * bodyThrottleRotate, 0.0f, bodySteerRotate * localVel.x}));

  // 5.
  lastPos = position;

  // 6. The silhouette shows while scenery stands between the car and the camera: only what
  // lies between counts, not what stands behind the camera.
  const Transform* cam = camera.Get();
  GameObject* shadowCopy = silhouette.Get();
  PhysicsWorld* world = thisScene.Get();
  if (cam && world) {
    const glm::vec3 from = transform().TransformPoint(hiddenCheckPoint);
    const glm::vec3 toCamera = cam->Position() - from;
    const float distance = glm::length(toCamera);
    // The car never hides itself: a scripted car's collision part stands on a layer the mask
    // sees, and the ray toward the camera would leave through its own hull every time.
    const bool hidden = distance > 1e-3f && world
                                                ->Raycast(from, toCamera / distance, distance, camVisibleMask,
                                                          QueryTriggers::UseGlobal, thisRigid.Get())
                                                .has_value();
    if (shadowCopy) shadowCopy->SetActive(hidden);
  }
}

void VehicleController2::VisitFields(FieldVisitor& v) {
  for (VehicleData& entry : vehicles) Field(v, "vehicles.modelTemplate", entry.modelTemplate);
  Field(v, "selectedVehicle", selectedVehicle);
  Field(v, "selectedType", selectedType);
  Field(v, "currentVehicle", currentVehicle);
  Field(v, "currentCol", currentCol);
  Field(v, "silhouette", silhouette);
  Field(v, "vehicleBody", vehicleBody);
  Field(v, "fullStopThreshold", fullStopThreshold);
  Field(v, "fullStopForce", fullStopForce);
  Field(v, "bodyThrottleRotate", bodyThrottleRotate);
  Field(v, "bodyBrakeRotate", bodyBrakeRotate);
  Field(v, "bodyTiltSpeed", bodyTiltSpeed);
  Field(v, "bodySteerRotate", bodySteerRotate);
  Field(v, "thisRigid", thisRigid);
  Field(v, "centerOfMass", centerOfMass);
  Field(v, "throttle", throttle);
  Field(v, "steering", steering);
  Field(v, "brake", brake);
  Field(v, "lastPos", lastPos);
  Field(v, "vel", vel);
  Field(v, "localVel", localVel);
  Field(v, "bodyTilt", bodyTilt);
  Field(v, "spawned", spawned);
  Field(v, "grounded", grounded);
  Field(v, "skidMarks", skidMarks);
  Field(v, "parentVelocity", parentVelocity);
  Field(v, "engineSource", engineSource);
  Field(v, "engineSounds", engineSounds);
  Field(v, "materialSetter", materialSetter);
  Field(v, "camVisibleMask", camVisibleMask);
  Field(v, "checkCam", checkCam);
  Field(v, "animateModels", animateModels);
  Field(v, "camera", camera);
  Field(v, "hiddenCheckPoint", hiddenCheckPoint);
  Field(v, "wheelPositions", wheelPositions);
  Field(v, "wheels", wheels);
  Field(v, "suspensionDistance", suspensionDistance);
  Field(v, "wheelSize", wheelSize);
  Field(v, "wheelOffset", wheelOffset);
  Field(v, "springLength", springLength);
  Field(v, "collisionMask", collisionMask);
  Field(v, "spring", spring);
  Field(v, "damp", damp);
  Field(v, "frictionSleepVelocity", frictionSleepVelocity);
  Field(v, "dynamicFriction", dynamicFriction);
  Field(v, "skidMarkCreator", skidMarkCreator);
  Field(v, "minSkidVelocity", minSkidVelocity);
  Field(v, "maxSkidVelocity", maxSkidVelocity);
  Field(v, "magnitude", magnitude);
  Field(v, "maxSpeed", maxSpeed);
  Field(v, "averageSkid", averageSkid);
  Field(v, "averageSpringForce", averageSpringForce);
  Field(v, "debug", debug);
}

}  // namespace voltrix
