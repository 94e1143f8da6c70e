/*
 * Drives a car on wheel colliders and builds the template such cars come from. SpawnVehicle fits
 * the colliders to the chosen model's wheels and sets `spawned`; until then both updates return at
 * once. The fixed step turns throttle, steering and brake into torques and angles, places the
 * visible wheels and records `grounded`, which the frame update reads when it tilts the body.
 * ResetVehicle stops this cycle and prepares for the next spawn. The anti-roll bars act
 * separately, on the same rigid body and colliders.
 */
#include "simulation/legacy_vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/maths.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {

namespace {

// Every part of a model, the root included, in hierarchy order (depth first).
void CollectParts(Transform& root, std::vector<Transform*>& out) {
  out.push_back(&root);
  for (std::size_t i = 0; i < root.ChildCount(); ++i) CollectParts(*root.GetChild(i), out);
}

}  // namespace

void VehicleController::Start() {
  // Marks stay where they were laid while the car moves on.
  if (GameObject* marks = skidMarks.Get()) marks->transform().SetParent(nullptr, true);
}

void VehicleController::OnDestroy() {
  // Start detached the marks from the car, so they do not go with it and have to be destroyed
  // here.
  if (GameObject* marks = skidMarks.Get()) Destroy(marks);
}

// Call ResetVehicle before spawning again: a second spawn overwrites the handles to the earlier
// model and wheels without destroying them. A bad index, an empty list or a template that is gone
// returns before anything has changed.
void VehicleController::SpawnVehicle() {
  if (selectedVehicle < 0 || selectedVehicle >= static_cast<int>(vehicles.size())) return;
  const GameObject* modelTemplate = vehicles[static_cast<std::size_t>(selectedVehicle)].vehicleTemplate.Get();
  if (!modelTemplate) return;

  // 1. The model at the world origin, unturned, under the controller.
  GameObject* model = Instantiate(*modelTemplate, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &transform());
  model->SetActive(true);
  currentVehicle = model;

  // 2. The colliders go where the model's wheels are; wheels and collision part leave the
  // model, so that tilting the body moves neither.
  std::vector<Transform*> parts;
  // The list is complete before the loop moves any part. Reparenting while walking the live child
  // lists would shift the indices and skip siblings.
  CollectParts(model->transform(), parts);
  const glm::vec3 right(1.0f, 0.0f, 0.0f);
  for (Transform* part : parts) {
    if (!part->gameObject().ActiveInHierarchy()) continue;
    const std::string& name = part->gameObject().name;
    // A name that is no wheel gets 2, which fails the size test below for the two axles the
    // builder sets up, and so falls through to the "Col" check. In the four wheel names the second
    // letter tells the side.
    const std::size_t axle = (name == "FR" || name == "FL") ? 0 : (name == "BR" || name == "BL") ? 1 : 2;
    if (axle < axleInfos.size()) {
      AxleInfo& info = axleInfos[axle];
      const bool isRight = name[1] == 'R';
      (isRight ? info.rightVWheel : info.leftVWheel) = part;
      if (WheelCollider* collider = (isRight ? info.rightWheel : info.leftWheel).Get()) {
        // The model was just created unturned, so world x is its right. With a wheel at x = 0.8
        // and an offset of 0.1, the right collider goes to 0.9 and the left one, from -0.8, to
        // -0.9; FixedUpdate takes the same offset off again for the visible wheels.
        collider->transform().SetPosition(part->Position() + (isRight ? 1.0f : -1.0f) * wheelOffset * right);
        // The collider's tyre is the model's: a big-wheeled truck stands on its big wheels.
        if (const MeshFilter* filter = part->gameObject().GetComponent<MeshFilter>(); filter && filter->SharedMesh())
          collider->radius = 0.5f * filter->SharedMesh()->BoundsUnder(part->LocalToWorldMatrix()).Size().y;
      }
      part->SetParent(&transform(), true);
    } else if (name == "Col") {
      part->SetParent(&transform(), true);
      currentCol = &part->gameObject();
    }
  }

  // 3. The body's balance from its colliders, then the car is live.
  if (RigidBody* body = thisRigid.Get()) body->ResetCenterOfMass();
  vehicleBody = &model->transform();
  // Starts the velocity measurement here; with an older position the first Update would take the
  // distance to it for speed.
  lastPos = transform().Position();
  gameObject().SetActive(true);
  spawned = true;
}

void VehicleController::ResetVehicle() {
  // 1. Held still at the origin.
  if (RigidBody* body = thisRigid.Get()) {
    // No method of this class clears this flag again, so the body stays held through the next
    // SpawnVehicle until other code releases it.
    body->isKinematic = true;
    transform().SetPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  } else {
    transform().SetPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  }
  // 2.
  throttle = steering = brake = bodyTilt = 0.0f;
  vel = localVel = glm::vec3(0.0f);
  lastPos = transform().Position();
  // 3. The colliders of both axles back at the controller, their motors off.
  for (std::size_t a = 0; a < std::min<std::size_t>(axleInfos.size(), 2); ++a)
    for (Handle<WheelCollider>* wheel : {&axleInfos[a].leftWheel, &axleInfos[a].rightWheel})
      if (WheelCollider* collider = wheel->Get()) {
        // FixedUpdate, which normally writes the torque, does nothing once `spawned` is false, so
        // the last value would otherwise remain on the collider.
        collider->motorTorque = 0.0f;
        collider->transform().SetLocalPosition(glm::vec3(0.0f));
      }
  // 4. The model and the four visible wheels go.
  if (spawned) {
    if (GameObject* model = currentVehicle.Get()) Destroy(model);
    // SpawnVehicle moved the visible wheels from the model to the controller, so destroying the
    // model does not take them along.
    for (std::size_t a = 0; a < std::min<std::size_t>(axleInfos.size(), 2); ++a)
      for (Handle<Transform>* wheel : {&axleInfos[a].leftVWheel, &axleInfos[a].rightVWheel})
        if (Transform* visible = wheel->Get()) Destroy(&visible->gameObject());
  }
  // With -1 the next mark begins a new strip instead of joining the place where the last car
  // stopped.
  for (int& skid : lastSkids) skid = -1;
  // 5.
  spawned = false;
  gameObject().SetActive(false);
}

void VehicleController::FixedUpdate() {
  if (!spawned) return;
  // 1.
  grounded = true;
  const glm::vec3 right = transform().Right();
  for (std::size_t a = 0; a < axleInfos.size(); ++a) {
    AxleInfo& axle = axleInfos[a];
    WheelCollider* left = axle.leftWheel.Get();
    WheelCollider* rightWheel = axle.rightWheel.Get();
    // An axle lacking either collider is skipped whole and has no say in `grounded`, which starts
    // true and is cleared by any wheel found in the air.
    if (!left || !rightWheel) continue;
    // 2.1
    if (axle.steering) left->steerAngle = rightWheel->steerAngle = steering * maxSteeringAngle;
    // 2.2 A driven wheel past its rev limit takes the throttle away altogether.
    if (axle.motor) {
      const bool overRevving = left->rpm() > maxRPM || rightWheel->rpm() > maxRPM;
      // Clears the input itself, so the right wheel's line below, later driven axles and the body
      // pitch in Update all see 0 until the throttle is set again. With a limit of 530, a left
      // wheel at 540 and a right one at 300 both get no torque.
      if (overRevving) throttle = 0.0f;
      left->motorTorque = (overRevving ? 0.0f : throttle) * maxMotorTorque;
      rightWheel->motorTorque = throttle * maxMotorTorque;
    }
    // 2.3
    if (!left->isGrounded()) grounded = false;
    else if (!rightWheel->isGrounded()) grounded = false;
    // 2.4
    left->brakeTorque = rightWheel->brakeTorque = brake * maxBrake;
    // 2.5 The visible wheels at their colliders' wheels, shifted back by the offset.
    glm::vec3 position;
    glm::quat rotation;
    if (Transform* visible = axle.leftVWheel.Get()) {
      left->GetWorldPose(position, rotation);
      // Uses the car's present right, since it may have turned since the spawn. The left wheel
      // moves by plus the offset and the right by minus, both towards the middle of the car.
      visible->SetPositionAndRotation(position + wheelOffset * right, rotation);
    }
    if (Transform* visible = axle.rightVWheel.Get()) {
      rightWheel->GetWorldPose(position, rotation);
      visible->SetPositionAndRotation(position - wheelOffset * right, rotation);
    }
    // `lastSkids` has four slots: axle 0 uses 0 and 1, axle 1 uses 2 and 3. A third axle would
    // index past its end.
    if (a < 2) {
      LaySkid(static_cast<int>(a) * 2, *left);
      LaySkid(static_cast<int>(a) * 2 + 1, *rightWheel);
    }
  }
}

// Continues or ends the strip of one wheel. The section number returned by AddSkidMark is kept and
// passed in at the next step, which links the sections; each early return stores -1, so that a
// later slide starts a strip of its own.
void VehicleController::LaySkid(int index, const WheelCollider& wheel) {
  // A tyre sliding across the road or locked along it leaves a mark, darker the faster it slides.
  int& last = lastSkids[index];
  SkidMarks* marks = skidMarks ? skidMarks->GetComponent<SkidMarks>() : nullptr;
  WheelHit hit;
  // Marks stay fixed in the world, so none are laid on a collider that belongs to a rigid body,
  // which could move away from under them.
  if (!marks || !wheel.GetGroundHit(hit) || hit.collider.Get() == nullptr ||
      hit.collider->AttachedRigidbody() != nullptr) {
    last = -1;
    return;
  }
  const float slip = std::max(std::abs(hit.sidewaysSlip), std::abs(hit.forwardSlip));
  if (slip <= minSkidSlip) {
    last = -1;
    return;
  }
  // With the default limits of 2.5 and 8, a slip of 2.5 leaves nothing, 4 gives 0.5, and 8 or more
  // gives 1. The small floor keeps a `maxSkidSlip` of 0 from dividing by zero.
  const float opacity = std::clamp(slip / std::max(maxSkidSlip, 1e-3f), 0.0f, 1.0f);
  last = marks->AddSkidMark(hit.point, hit.normal, opacity, last);
}

void VehicleController::Update() {
  if (!spawned) return;
  const float dt = Time::DeltaTime();
  // 1.
  const glm::vec3 position = transform().Position();
  // Speed comes from the distance moved since the last frame; a frame of no length counts as
  // standing still rather than dividing by zero.
  vel = dt > 0.0f ? (position - lastPos) / dt : glm::vec3(0.0f);
  localVel = transform().InverseTransformDirection(vel);
  const float speed = glm::length(vel);
  // 2. Nose up under throttle, nose down under the brake.
  float target = 0.0f;
  // The nose-up pitch fades with speed: full throttle at 5 of 20 units per second gives 0.75, and
  // above `maxSpeed` the sign turns. Braking counts only above 0.2 units per second, so a car
  // standing with its brake held sits level, as does one in the air.
  if (brake == 0.0f && grounded) {
    target = maxSpeed != 0.0f ? (1.0f - speed / maxSpeed) * throttle : 0.0f;
  } else if (speed > 0.2f && grounded) {
    target = -brake;
  }
  // 3.
  const float factor = std::clamp(dt * bodyTiltSpeed, 0.0f, 1.0f);
  // Moves part of the way to the target each frame: from 0 towards 0.75 with a factor of 0.1 gives
  // 0.075. As the factor is capped at 1, a long frame lands on the target and does not swing past
  // it.
  bodyTilt = bodyTilt + (target - bodyTilt) * factor;
  // 4. Only the visible body turns.
  if (Transform* body = vehicleBody.Get())
    body->SetLocalRotation(QuatFromEuler({bodyTilt * bodyThrottleRotate, 0.0f, bodySteerRotate * localVel.x}));
  // 5.
  lastPos = position;
}

// The elements of a list share one name, so their order alone tells them apart, and only elements
// already in the list are visited. The skid sections in `lastSkids` are not passed on.
void VehicleController::VisitFields(FieldVisitor& v) {
  for (VehicleInfo& info : vehicles) {
    Field(v, "vehicles.vehicleName", info.vehicleName);
    Field(v, "vehicles.vehicleTemplate", info.vehicleTemplate);
  }
  Field(v, "selectedVehicle", selectedVehicle);
  Field(v, "currentVehicle", currentVehicle);
  Field(v, "currentCol", currentCol);
  Field(v, "vehicleBody", vehicleBody);
  for (AxleInfo& axle : axleInfos) {
    Field(v, "axleInfos.leftWheel", axle.leftWheel);
    Field(v, "axleInfos.leftVWheel", axle.leftVWheel);
    Field(v, "axleInfos.rightWheel", axle.rightWheel);
    Field(v, "axleInfos.rightVWheel", axle.rightVWheel);
    Field(v, "axleInfos.motor", axle.motor);
    Field(v, "axleInfos.steering", axle.steering);
  }
  Field(v, "wheelOffset", wheelOffset);
  Field(v, "maxMotorTorque", maxMotorTorque);
  Field(v, "maxSteeringAngle", maxSteeringAngle);
  Field(v, "maxSpeed", maxSpeed);
  Field(v, "maxRPM", maxRPM);
  Field(v, "maxBrake", maxBrake);
  Field(v, "bodyThrottleRotate", bodyThrottleRotate);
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
  Field(v, "minSkidSlip", minSkidSlip);
  Field(v, "maxSkidSlip", maxSkidSlip);
}

float AntiRoll::Travel(const WheelCollider& wheel) {
  WheelHit hit;
  if (!wheel.GetGroundHit(hit)) return 1.0f;
  // The contact point's depth below the collider, less the radius, is how far the suspension is
  // out. With radius 0.36 and travel 0.25, a contact 0.485 below gives 0.125 / 0.25 = 0.5. The
  // suspension distance must not be zero.
  const float below = -wheel.transform().InverseTransformPoint(hit.point).y;
  return (below - wheel.radius) / wheel.suspensionDistance;
}

// With travel 0.2 on the left, 0.6 on the right and a stiffness of 6000, the force is -2400: the
// compressed left side is pushed up by 2400 and the right side down by as much. A wheel in the air
// counts as fully extended but is not pushed itself.
void AntiRoll::FixedUpdate() {
  RigidBody* rigid = body.Get();
  WheelCollider* left = wheelL.Get();
  WheelCollider* right = wheelR.Get();
  if (!rigid || !left || !right) return;
  // 1., 2.
  const float force = (Travel(*left) - Travel(*right)) * antiRoll;
  // 3. Each grounded side is pushed by the bar at its wheel.
  if (left->isGrounded())
    rigid->AddForceAtPosition(left->transform().Up() * -force, left->transform().Position());
  if (right->isGrounded())
    rigid->AddForceAtPosition(right->transform().Up() * force, right->transform().Position());
}

void AntiRoll::VisitFields(FieldVisitor& v) {
  Field(v, "body", body);
  Field(v, "wheelL", wheelL);
  Field(v, "wheelR", wheelR);
  Field(v, "antiRoll", antiRoll);
}

}  // namespace voltrix

namespace voltrix {

GameObject* BuildLegacyVehicleTemplate(const VehicleContent& content, Transform* parent, const VehicleLamps& lamps) {
  GameObject* car = GameObject::Create("LegacyCar", parent);
  car->tag = "Vehicle";
  car->SetActive(false);
  RigidBody* rigid = car->AddComponent<RigidBody>();
  rigid->mass = content.tuning.mass;
  rigid->drag = content.tuning.drag;
  rigid->angularDrag = content.tuning.angularDrag;
  rigid->isKinematic = true;
  rigid->solverIterations = 10;

  VehicleController* controller = car->AddComponent<VehicleController>();
  controller->thisRigid = rigid;
  // One handling for every vehicle: a rear-driven car of about a tonne, on 0.36-unit wheels
  // 3.6 kN of drive (well within the back tyres' grip), brakes that stop it at about 0.7 g,
  // revs limited near 20 units per second.
  controller->maxMotorTorque = 650.0f;
  controller->maxSteeringAngle = 28.0f;
  controller->maxSpeed = 20.0f;
  // At radius 0.36, 530 turns a minute are 530 / 60 × 2π × 0.36, about 20 units per second.
  // SpawnVehicle can replace the radius with the model's, which moves the limit: at 0.5 it is near
  // 27.8.
  controller->maxRPM = 530.0f;
  controller->maxBrake = 650.0f;
  controller->bodyThrottleRotate = content.tuning.bodyThrottleRotate;
  controller->bodyTiltSpeed = content.tuning.bodyTiltSpeed;
  controller->bodySteerRotate = content.tuning.bodySteerRotate;

  GameObject* models = GameObject::Create("LegacyVehicleModels", parent);
  // Keeps the source models out of the running scene; SpawnVehicle activates the copy it makes.
  models->SetActive(false);
  const FinishMaterials finishes = MakeFinishMaterials(content, lamps);
  for (const VehicleEntryContent& entry : content.vehicles)
    controller->vehicles.push_back({entry.name, BuildVehicleModel(entry, finishes, &models->transform())});

  // The order matters: left before right and front before back, so that axle n finds its wheels at
  // 2n and 2n + 1 when the axles and the bars are filled in below.
  WheelCollider* wheels[4] = {};
  const char* names[4] = {"WheelFL", "WheelFR", "WheelBL", "WheelBR"};
  for (int i = 0; i < 4; ++i) {
    GameObject* object = GameObject::Create(names[i], &car->transform());
    object->SetLayer(kVehicleLayer);
    WheelCollider* wheel = object->AddComponent<WheelCollider>();
    wheel->radius = 0.36f;
    wheel->mass = 20.0f;
    wheel->suspensionDistance = 0.25f;
    wheel->suspensionSpring = {32000.0f, 4200.0f};
    wheel->forwardFriction = {1.0f, 0.8f, 2.0f, 1.0f};
    wheel->sidewaysFriction = {1.0f, 0.7f, 2.5f, 0.85f};
    // Every layer but the vehicles' own, so a wheel does not take a collider on that layer for
    // ground.
    wheel->layerMask = ~(1 << kVehicleLayer);
    wheels[i] = wheel;
  }
  AxleInfo front;
  front.leftWheel = wheels[0];
  front.rightWheel = wheels[1];
  front.steering = true;
  AxleInfo back;
  back.leftWheel = wheels[2];
  back.rightWheel = wheels[3];
  back.motor = true;
  // Front first: SpawnVehicle assigns "FR" and "FL" to entry 0 and "BR" and "BL" to entry 1.
  controller->axleInfos = {front, back};
  for (int axle = 0; axle < 2; ++axle) {
    AntiRoll* bar = car->AddComponent<AntiRoll>();
    bar->body = rigid;
    bar->wheelL = wheels[axle * 2];
    bar->wheelR = wheels[axle * 2 + 1];
    bar->antiRoll = 6000.0f;
  }

  GameObject* marks = GameObject::Create("SkidMarks", &car->transform());
  SkidMarks* creator = marks->AddComponent<SkidMarks>();
  creator->maxSections = content.tuning.skidMarkSections;
  creator->markWidth = content.tuning.skidMarkWidth;
  creator->fadeDelay = content.tuning.skidFadeDelay;
  creator->fadeDuration = content.tuning.skidFadeDuration;
  // The holder begins as a child of the car, so it is copied with it; the controller's Start then
  // detaches it.
  controller->skidMarks = marks;
  return car;
}

}  // namespace voltrix
