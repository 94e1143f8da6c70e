#include "simulation/single_raycast_wheel.h"

#include <algorithm>

#include <glm/gtx/quaternion.hpp>

#include "platform/core/maths.h"
#include "platform/core/time.h"
#include "platform/render/debug_lines.h"
#include "platform/render/mesh_renderer.h"
#include "simulation/vehicle_script_runner.h"

namespace voltrix {

SingleRaycastWheel::SingleRaycastWheel() {
  DefineOperation("PhysicsUpdate", &SingleRaycastWheel::PhysicsUpdate);
}

void SingleRaycastWheel::Start() {
  // 1.
  firstCalc = true;
  if (Scene* scene = gameObject().GetScene()) thisScene = PhysicsWorldRef(scene);

  // 2. A wheel usually sits on a mount under the body it holds up.
  if (!thisRigid.Get()) {
    if (Transform* parent = transform().Parent())
      if (Transform* grandparent = parent->Parent())
        thisRigid = grandparent->gameObject().GetComponent<RigidBody>();
  }

  // 3. The runner of this wheel's world steps it after its own step: an opponent's car runs in a
  // world of its own, with a runner of its own; everywhere else it is the player's runner.
  VehicleScriptRunner* runner = nullptr;
  if (GameObject* opponent = FindWithTag("MultiplayerCar");
      opponent && PhysicsWorldRef(opponent->GetScene()) == thisScene)
    runner = opponent->GetComponent<VehicleScriptRunner>();
  else if (GameObject* player = FindWithTag("CarCode"))
    runner = player->GetComponent<VehicleScriptRunner>();
  if (runner) runner->AddVehicleScript(this);

  // 4. The wheel's measures along the world axes.
  if (Transform* visible = wheel.Get()) {
    if (const MeshFilter* filter = visible->gameObject().GetComponent<MeshFilter>()) {
      if (const auto& mesh = filter->SharedMesh()) {
        const Bounds box = mesh->BoundsUnder(visible->LocalToWorldMatrix());
        wheelOffset = box.Center().x - visible->Position().x;
        wheelSize = box.Size().y;
      }
    }
  }
  springLength = wheelSize + suspensionDistance;
}

void SingleRaycastWheel::PhysicsUpdate() {
  Transform* mount = wheelPosition.Get();
  RigidBody* body = thisRigid.Get();
  if (!mount || !body) return;
  const float dt = Time::FixedDeltaTime();

  // 1. No platform speed: the body's own velocity at the mount.
  const glm::vec3 p = mount->Position();
  const glm::vec3 r = body->GetPointVelocity(p);
  const glm::vec3 a = mount->InverseTransformDirection(r);

  // 2. The mount's yaw is fixed.
  mount->SetLocalRotation(QuatFromEuler({0.0f, steeringAngle, 0.0f}));

  // 3. Down this object's own vertical axis.
  std::optional<RaycastHit> hit;
  if (PhysicsWorld* world = thisScene.Get())
    hit = world->Raycast(p, -transform().Up(), springLength, collisionMask);

  float compression = 0.0f;
  if (!hit) {
    // 4. A miss breaks the strip.
    lastSkid = -1;
    grounded = false;
  } else {
    grounded = true;
    const glm::vec3 h = hit->point;
    const glm::vec3 n = hit->normal;

    // 5. Slip, compression, friction and its sleep, as on a car's wheel.
    const glm::vec3 s = mount->TransformDirection(mount->InverseTransformDirection(r) * glm::vec3(1, 0, 0));
    const float slip = glm::length(s);
    compression = springLength - glm::distance(h, p);
    const float q = compression / springLength;
    const float springForce = std::max(q * spring + ((compression - previousCompression) / dt) * damp, 0.0f);
    const glm::quat ground = glm::rotation(glm::vec3(0.0f, 1.0f, 0.0f), glm::normalize(n));
    glm::vec3 slipOnGround = glm::inverse(ground) * s;
    slipOnGround.y = 0.0f;
    const glm::vec3 v = ground * slipOnGround;
    glm::vec3 friction = v * frictionCurve.Evaluate(glm::length(v));
    if (glm::dot(r, r) <= frictionSleepVelocity) friction = glm::vec3(0.0f);
    else friction *= dynamicFriction;

    // 6. The first step only records the compression the next damper term starts from.
    if (!firstCalc) {
      // 7. Carry, then drive (no speed limit), then brake; no full-stop force.
      body->AddForceAtPosition(friction * (1.0f - q) + n * springForce, h);
      body->AddForceAtPosition(mount->Forward() * drivingForce, h);
      body->AddForceAtPosition(mount->Forward() * brakeForce * a.z, h);

      // 8. Marks on still ground only; a moving collider leaves the strip as it was.
      if (useSkids && !hit->rigidbody.Get()) {
        const float bodySpeed = glm::length(body->Velocity());
        bool skids = false;
        float opacity = 0.0f;
        if (slip > minSkidVelocity) {
          skids = true;
          opacity = std::clamp(slip / maxSkidVelocity, 0.0f, 1.0f);
        } else if (brakeForce > brakeSkidThreshold && bodySpeed > 1.0f) {
          skids = true;
          opacity = std::clamp(bodySpeed / maxSkidVelocity, 0.0f, 1.0f);
        }
        if (!skids) lastSkid = -1;
        else if (SkidMarks* marks = skidMarkCreator.Get()) lastSkid = marks->AddSkidMark(h, n, opacity, lastSkid);
        else lastSkid = -1;
      }

      // 9.
      if (debug) {
        DebugLines::DrawLine(p, h);
        DebugLines::DrawLine(h, h + friction * 0.005f);
        if (slip > 0.0f) DebugLines::DrawLine(h, h + s / slip);
      }
    }
  }

  // 10.
  previousCompression = compression;
  ApplyVisualPositions(compression, a);
  firstCalc = false;
}

void SingleRaycastWheel::ApplyVisualPositions(float compression, const glm::vec3& pointVel) {
  Transform* visible = wheel.Get();
  if (!visible) return;
  glm::vec3 local = visible->LocalPosition();
  local.y = -(springLength - compression - wheelSize * 0.5f);
  visible->SetLocalPosition(local);
  const float spin = wheelSize * 3.14f * 0.5f * pointVel.z;
  visible->SetLocalRotation(glm::normalize(visible->LocalRotation() * QuatFromEuler({spin, 0.0f, 0.0f})));
}

void SingleRaycastWheel::VisitFields(FieldVisitor& v) {
  Field(v, "thisRigid", thisRigid);
  Field(v, "wheelPosition", wheelPosition);
  Field(v, "suspensionDistance", suspensionDistance);
  Field(v, "collisionMask", collisionMask);
  Field(v, "wheel", wheel);
  Field(v, "wheelSize", wheelSize);
  Field(v, "wheelOffset", wheelOffset);
  Field(v, "springLength", springLength);
  Field(v, "grounded", grounded);
  Field(v, "spring", spring);
  Field(v, "damp", damp);
  Field(v, "previousCompression", previousCompression);
  Field(v, "frictionSleepVelocity", frictionSleepVelocity);
  Field(v, "dynamicFriction", dynamicFriction);
  Field(v, "useSkids", useSkids);
  Field(v, "skidMarkCreator", skidMarkCreator);
  Field(v, "lastSkid", lastSkid);
  Field(v, "minSkidVelocity", minSkidVelocity);
  Field(v, "maxSkidVelocity", maxSkidVelocity);
  Field(v, "brakeSkidThreshold", brakeSkidThreshold);
  Field(v, "debug", debug);
  Field(v, "steeringAngle", steeringAngle);
  Field(v, "drivingForce", drivingForce);
  Field(v, "brakeForce", brakeForce);
  Field(v, "firstCalc", firstCalc);
}

}  // namespace voltrix
