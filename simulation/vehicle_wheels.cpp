// The car's ray-cast wheels: once per simulation step each of the four mounts casts a ray down
// the car's vertical axis, and where it meets the ground the wheel pushes the chassis with a
// spring and damper along the surface normal, sideways friction, and the drive and brake
// forces, all at the hit point. The visible wheels follow the suspension and spin.
#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "platform/core/maths.h"
#include "platform/core/time.h"
#include "platform/render/debug_lines.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

namespace {

constexpr int kWheels = 4;

// The rotation that turns the world's up axis onto `normal` by the shortest arc.
glm::quat GroundFrame(const glm::vec3& normal) {
  return glm::rotation(glm::vec3(0.0f, 1.0f, 0.0f), glm::normalize(normal));
}

}  // namespace

void VehicleController2::WheelColliders() {
  RigidBody* body = thisRigid.Get();
  PhysicsWorld* world = thisScene.Get();
  const bool hasStats = selectedType >= 0 && selectedType < static_cast<int>(vehicletypes.size());
  const VehicleStats stats = hasStats ? vehicletypes[static_cast<std::size_t>(selectedType)] : VehicleStats{};
  const float dt = Time::FixedDeltaTime();
  const glm::vec3 bodyVelocity = body ? body->Velocity() : glm::vec3(0.0f);

  // 1. The speed that the limits compare with is relative to a moving platform's.
  magnitude = glm::length(bodyVelocity) - glm::length(parentVelocity);
  int hits = 0;
  float skidSum = 0.0f;
  float compressionSum = 0.0f;
  const glm::vec3 down = -transform().Up();
  // Both front mounts turn alike.
  const glm::quat steered = QuatFromEuler(glm::vec3(0, 1, 0) * steering * stats.maxSteeringAngle);

  const int mounts = std::min(kWheels, static_cast<int>(wheelPositions.size()));
  for (int i = 0; i < mounts; ++i) {
    const auto w = static_cast<std::size_t>(i);
    Transform* mount = wheelPositions[w].Get();
    if (!mount) continue;

    // 2.1 Where the wheel sits and how fast the chassis moves there, before steering. The
    // mount's world rotation is read once before and once after steering: each read walks the
    // hierarchy.
    const glm::vec3 p = mount->Position();
    const glm::vec3 r = (body ? body->GetPointVelocity(p) : glm::vec3(0.0f)) - parentVelocity;
    glm::quat turned = mount->Rotation();
    const glm::vec3 a = glm::inverse(turned) * r;

    // 2.2 The front mounts turn to the steering angle.
    if (i == 0 || i == 1) {
      mount->SetLocalRotation(steered);
      turned = mount->Rotation();
    }
    const glm::vec3 forward = turned * glm::vec3(0, 0, 1);

    // 2.3 The ray along the car's own down axis.
    std::optional<RaycastHit> hit;
    if (world) hit = world->Raycast(p, down, springLength, collisionMask);

    float c = 0.0f;
    if (!hit) {
      // 2.4 In the air: no force, and the skid strip breaks.
      lastSkids[w] = -1;
    } else {
      const glm::vec3 h = hit->point;
      const glm::vec3 n = hit->normal;

      // 2.5.1 Sideways slip in the steered wheel's axes.
      const glm::vec3 s = turned * ((glm::inverse(turned) * r) * glm::vec3(1, 0, 0));
      const float slip = glm::length(s);

      // 2.5.2 Compression and its ratio.
      c = springLength - glm::distance(h, p);
      const float q = c / springLength;

      // 2.5.3 The spring and damper push, never pull.
      const float springForce = std::max(q * spring + ((c - previousCompressions[w]) / dt) * damp, 0.0f);

      // 2.5.4 Slip along the ground, without its part along the normal.
      const glm::quat ground = GroundFrame(n);
      glm::vec3 slipOnGround = glm::inverse(ground) * s;
      slipOnGround.y = 0.0f;
      const glm::vec3 v = ground * slipOnGround;
      glm::vec3 friction = v * frictionCurve.Evaluate(glm::length(v));

      // 2.5.5 A wheel creeping slower than the sleep speed has no grip to fight over.
      if (glm::dot(r, r) <= frictionSleepVelocity) friction = glm::vec3(0.0f);
      else friction *= dynamicFriction;

      if (body) {
        // All of them push at the hit point, in this order.
        std::array<glm::vec3, 4> pushes;
        std::size_t count = 0;
        // 2.5.6 Grip weakens as the spring compresses.
        pushes[count++] = friction * (1.0f - q) + n * springForce;
        // 2.5.7 Drive along the steered wheel, up to the class's speed.
        if (magnitude < maxSpeed) pushes[count++] = forward * stats.maxMotorTorque * throttle;
        // 2.5.8 Brake against the forward speed from before steering.
        pushes[count++] = forward * stats.maxBrake * brake * a.z;
        // 2.5.9 Near standstill the brake holds harder.
        if (magnitude < fullStopThreshold && brake != 0.0f) pushes[count++] = forward * fullStopForce * a.z;
        body->AddForcesAtPosition({pushes.data(), count}, h);
      }

      // 2.5.10 Skid marks on still ground: sliding sideways, or braking hard while moving.
      bool skids = false;
      float opacity = 0.0f;
      if (hit->rigidbody.Get()) {
        skids = false;
      } else if (slip > minSkidVelocity) {
        skids = true;
        opacity = std::clamp(slip / maxSkidVelocity, 0.0f, 1.0f);
      } else if (brake > 0.75f && magnitude > 1.0f) {
        skids = true;
        opacity = std::clamp(glm::length(bodyVelocity) / maxSkidVelocity, 0.0f, 1.0f);
      }
      if (skids) {
        SkidMarks* marks = animateModels ? skidMarkCreator.Get() : nullptr;
        lastSkids[w] = marks ? marks->AddSkidMark(h, n, opacity, lastSkids[w]) : -1;
        skidSum += opacity;
      } else {
        lastSkids[w] = -1;
      }

      // 2.5.11
      compressionSum += q;
      hits += 1;

      // 2.5.12 The ray, the friction force and the slip direction, for the developer.
      if (debug) {
        DebugLines::DrawLine(p, h);
        DebugLines::DrawLine(h, h + friction * 0.005f);
        if (slip > 0.0f) DebugLines::DrawLine(h, h + s / slip);
      }
    }

    // 2.6, 2.7
    previousCompressions[w] = c;
    if (animateModels) ApplyVisualPositions(i, c, a);
  }

  // 3. Both averages are over all four wheels, on the ground or not.
  grounded = hits >= 2;
  averageSkid = skidSum * 0.25f;
  averageSpringForce = compressionSum * 0.25f;
}

void VehicleController2::ApplyVisualPositions(int index, float compression, const glm::vec3& pointVel) {
  if (index < 0 || index >= static_cast<int>(wheels.size())) return;
  Transform* wheel = wheels[static_cast<std::size_t>(index)].Get();
  if (!wheel) return;
  // 1. Hanging at the end of its travel with no compression, half a wheel above the mount at full.
  glm::vec3 local = wheel->LocalPosition();
  local.y = -(springLength - compression - wheelSize * 0.5f);
  wheel->SetLocalPosition(local);
  // 2. The spin is an angle per step.
  const float spin = wheelSize * 3.14f * 0.5f * pointVel.z;
  wheel->SetLocalRotation(glm::normalize(wheel->LocalRotation() * QuatFromEuler({spin, 0.0f, 0.0f})));
}

}  // namespace voltrix
