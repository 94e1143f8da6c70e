#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/transform.h"
#include "platform/physics/world_internal.h"

namespace voltrix {

using namespace physics_detail;

namespace {

// Passes of the tyre forces over all wheels of a world in one step: each wheel sees what the
// wheels before it did, so four wheels of one car share the work instead of each doing all of
// it (which would throw the car about its middle).
constexpr int kGripPasses = 6;

// The enabled wheels, in the order they were enabled; a wheel leaves the list when it is
// disabled or destroyed, so nothing here outlives its wheel.
std::vector<WheelCollider*>& Wheels() {
  static std::vector<WheelCollider*> wheels;
  return wheels;
}

void Unlist(const WheelCollider* wheel) {
  auto& wheels = Wheels();
  wheels.erase(std::remove(wheels.begin(), wheels.end(), wheel), wheels.end());
}

// The Bullet body behind a rigid body that the wheel may push: dynamic, in `world`.
btRigidBody* Pushable(RigidBody* body, const PhysicsWorld& world) {
  if (!body || body->isKinematic || Access::Placed(*body) != &world) return nullptr;
  BodyState* state = LiveBody(*body);
  return state ? state->body.get() : nullptr;
}

}  // namespace

float WheelGrip::At(float slipSpeed) const {
  if (!(slideSpeed > 0.0f)) return slideGrip;
  const float t = std::clamp(std::abs(slipSpeed) / slideSpeed, 0.0f, 1.0f);
  return grip + (slideGrip - grip) * t;
}

WheelCollider::WheelCollider(const WheelCollider& other)
    : Component(other),
      radius(other.radius),
      mass(other.mass),
      suspensionDistance(other.suspensionDistance),
      suspensionSpring(other.suspensionSpring),
      forwardFriction(other.forwardFriction),
      sidewaysFriction(other.sidewaysFriction),
      motorTorque(other.motorTorque),
      brakeTorque(other.brakeTorque),
      steerAngle(other.steerAngle),
      layerMask(other.layerMask) {}

float WheelCollider::rpm() const { return angularVelocity * 60.0f / (2.0f * glm::pi<float>()); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded) return false;
  hit = lastHit;
  return true;
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
  const Transform& t = transform();
  const float hang = grounded ? std::max(hitDistance - radius, 0.0f) : suspensionDistance;
  position = t.Position() - t.Up() * hang;
  rotation = t.Rotation() * glm::angleAxis(glm::radians(steerAngle), glm::vec3(0, 1, 0)) *
             glm::angleAxis(glm::radians(spinAngle), glm::vec3(1, 0, 0));
}

RigidBody* WheelCollider::attachedRigidbody() const {
  for (const Transform* t = &transform(); t; t = t->Parent())
    if (RigidBody* body = t->gameObject().GetComponent<RigidBody>(); body && body->Enabled()) return body;
  return nullptr;
}

// The wheels' part of a world step.
struct WheelStep {
  struct Work {
    WheelCollider* wheel = nullptr;
    btRigidBody* body = nullptr;   // null: nothing to push (kinematic or outside the world)
    btRigidBody* other = nullptr;  // the ground, when it is a dynamic body
    btVector3 point, forward, side;
    btVector3 gravityDrift{0, 0, 0};  // what gravity adds to the contact's slide in this step
    btVector3 spring{0, 0, 0};        // the suspension's push in this step, N·s
    float inertia = 1.0f;
    float drive = 0.0f;                           // N·s the motor pushes with in this step
    float brakeBudget = 0.0f;                     // N·s the brake can hold back in this step
    float forwardLimit = 0.0f, sideLimit = 0.0f;  // N·s the tyre can pass on in this step
    float brakeDone = 0.0f;                       // N·s the brake holds back so far
    float forwardDone = 0.0f, sideDone = 0.0f;    // N·s the tyre has passed on so far
    float sideTarget = 0.0f;                      // sideways slide it lets remain
  };

  static btVector3 Slide(const Work& w) {
    btVector3 v = w.body->getVelocityInLocalPoint(w.point - w.body->getCenterOfMassPosition());
    if (w.other) v -= w.other->getVelocityInLocalPoint(w.point - w.other->getCenterOfMassPosition());
    return v + w.gravityDrift;
  }

  static void Push(const Work& w, const btVector3& impulse) {
    w.body->applyImpulse(impulse, w.point - w.body->getCenterOfMassPosition());
    if (w.other) w.other->applyImpulse(-impulse, w.point - w.other->getCenterOfMassPosition());
  }

  static float Denominator(const Work& w, const btVector3& direction) {
    float k = w.body->computeImpulseDenominator(w.point, direction);
    if (w.other) k += w.other->computeImpulseDenominator(w.point, direction);
    return k;
  }

  static void Run(PhysicsWorld& world, float dt) {
    std::vector<Work> work;
    const std::vector<WheelCollider*> wheels = Wheels();
    for (WheelCollider* wheel : wheels) {
      if (PhysicsWorld::Of(wheel->gameObject()) != &world) continue;
      if (!wheel->gameObject().ActiveInHierarchy() || !wheel->Enabled()) continue;
      Work w;
      if (Prepare(world, *wheel, dt, w)) work.push_back(w);
    }
    for (const Work& w : work) Push(w, w.spring);
    for (int pass = 0; pass < kGripPasses; ++pass)
      for (Work& w : work) Grip(w);
    for (Work& w : work) Finish(w, dt);
  }

  // The ray, the suspension, and the torques on the tyre's spin; true when the tyre touches
  // the ground of a body it may push.
  static bool Prepare(PhysicsWorld& world, WheelCollider& wheel, float dt, Work& w) {
    const Transform& t = wheel.transform();
    const glm::vec3 up = t.Up();
    const glm::quat steer = glm::angleAxis(glm::radians(wheel.steerAngle), up);
    const glm::vec3 rolling = steer * t.Forward();
    const float reach = wheel.suspensionDistance + wheel.radius;
    const float inertia = std::max(0.5f * wheel.mass * wheel.radius * wheel.radius, 1e-4f);
    RigidBody* own = wheel.attachedRigidbody();

    std::optional<RaycastHit> ground;
    for (const RaycastHit& hit : world.RaycastAll(t.Position(), -up, reach, wheel.layerMask, QueryTriggers::Ignore))
      if (!own || hit.rigidbody.Get() != own) {
        ground = hit;
        break;
      }
    if (!ground) {
      // A free wheel: the motor spins it up, the brake slows it to a stop but never turns it back.
      FreeSpin(wheel, dt, inertia);
      wheel.grounded = false;
      wheel.compression = 0.0f;
      wheel.hitDistance = reach;
      return false;
    }

    const float compression = std::clamp(reach - ground->distance, 0.0f, wheel.suspensionDistance);
    // How fast the spring is being pressed: the mount closing on the ground along the wheel's
    // axis (a wheel that has just landed, or was just placed, damps with its real speed).
    glm::vec3 closing = own ? own->GetPointVelocity(t.Position()) : glm::vec3(0.0f);
    if (const RigidBody* below = ground->rigidbody.Get()) closing -= below->GetPointVelocity(ground->point);
    const float rate = -glm::dot(closing, up);
    const float load = std::max(wheel.suspensionSpring.spring * compression + wheel.suspensionSpring.damper * rate, 0.0f);
    wheel.grounded = true;
    wheel.compression = compression;
    wheel.hitDistance = ground->distance;

    const glm::vec3 n = ground->normal;
    glm::vec3 forward = rolling - n * glm::dot(rolling, n);
    forward = glm::length(forward) > 1e-6f ? glm::normalize(forward) : glm::normalize(glm::cross(t.Right(), n));
    const glm::vec3 side = glm::normalize(glm::cross(n, forward));
    WheelHit& hit = wheel.lastHit;
    hit.point = ground->point;
    hit.normal = n;
    hit.forwardDir = forward;
    hit.sidewaysDir = side;
    hit.force = load;
    hit.collider = ground->collider;

    w.wheel = &wheel;
    w.body = Pushable(own, world);
    w.other = Pushable(ground->rigidbody.Get(), world);
    w.point = ToBt(ground->point);
    w.forward = ToBt(forward);
    w.side = ToBt(side);
    w.inertia = inertia;
    if (!w.body) {
      FreeSpin(wheel, dt, inertia);
      return false;
    }
    w.body->activate(true);

    // The ground pushes back along its normal (a leaning body stands still on level ground
    // rather than being pushed along its own tilted axis), once every wheel has measured.
    w.spring = ToBt(n * (load * dt));

    const btVector3 gravity = ToBt(world.Gravity() * dt);
    if (own->useGravity) w.gravityDrift += gravity;
    if (RigidBody* below = ground->rigidbody.Get(); w.other && below->useGravity) w.gravityDrift -= gravity;
    const btVector3 slide = Slide(w);
    const float along = slide.dot(w.forward), across = slide.dot(w.side);
    w.drive = wheel.motorTorque / wheel.radius * dt;
    w.brakeBudget = std::max(wheel.brakeTorque, 0.0f) / wheel.radius * dt;
    w.forwardLimit = load * dt * wheel.forwardFriction.At(wheel.angularVelocity * wheel.radius - along);
    w.sideLimit = load * dt * wheel.sidewaysFriction.At(across);
    w.sideTarget = across * (1.0f - std::clamp(wheel.sidewaysFriction.stiffness, 0.0f, 1.0f));
    return true;
  }

  static void FreeSpin(WheelCollider& wheel, float dt, float inertia) {
    wheel.angularVelocity += dt * wheel.motorTorque / inertia;
    const float braking = dt * std::max(wheel.brakeTorque, 0.0f) / inertia;
    wheel.angularVelocity = std::abs(wheel.angularVelocity) <= braking
                                ? 0.0f
                                : wheel.angularVelocity - std::copysign(braking, wheel.angularVelocity);
  }

  // One pass of the tyre's grip. Along the road the motor pushes, and the brake holds the
  // rolling body back as far as its torque reaches and no further than a stop; across it the
  // tyre stops the slide. Neither passes on more than the load and the grip allow.
  static void Grip(Work& w) {
    {
      const float along = Slide(w).dot(w.forward);
      w.brakeDone = std::clamp(w.brakeDone - along / Denominator(w, w.forward), -w.brakeBudget, w.brakeBudget);
      const float total = std::clamp(w.drive + w.brakeDone, -w.forwardLimit, w.forwardLimit);
      const float impulse = total - w.forwardDone;
      w.forwardDone = total;
      Push(w, w.forward * impulse);
    }
    {
      const float slide = Slide(w).dot(w.side) - w.sideTarget;
      const float total = std::clamp(w.sideDone - slide / Denominator(w, w.side), -w.sideLimit, w.sideLimit);
      const float impulse = total - w.sideDone;
      w.sideDone = total;
      Push(w, w.side * impulse);
    }
  }

  // The tyre's spin: rolling with the road while it grips; while the tyre has broken away, the
  // motor, the brake and the road's drag turn it on its own inertia.
  static void Finish(const Work& w, float dt) {
    WheelCollider& wheel = *w.wheel;
    const btVector3 slide = Slide(w) - w.gravityDrift;
    const float along = slide.dot(w.forward);
    const bool holds = std::abs(w.drive + w.brakeDone) <= w.forwardLimit;
    if (holds) {
      wheel.angularVelocity = along / wheel.radius;
    } else {
      wheel.angularVelocity -= w.forwardDone * wheel.radius / w.inertia;
      FreeSpin(wheel, dt, w.inertia);
    }
    wheel.lastHit.forwardSlip = wheel.angularVelocity * wheel.radius - along;
    wheel.lastHit.sidewaysSlip = slide.dot(w.side);
  }

  // After every wheel of the step: the visible spin.
  static void Spin(PhysicsWorld& world, float dt) {
    for (WheelCollider* wheel : Wheels()) {
      if (PhysicsWorld::Of(wheel->gameObject()) != &world) continue;
      wheel->spinAngle = std::fmod(wheel->spinAngle + glm::degrees(wheel->angularVelocity * dt), 360.0f);
    }
  }
};

namespace {
void StepWheels(PhysicsWorld& world, float dt) {
  WheelStep::Run(world, dt);
  WheelStep::Spin(world, dt);
}
}  // namespace

WheelCollider::~WheelCollider() { Unlist(this); }

void WheelCollider::OnEnable() {
  if (registered) return;
  AddStepHook(StepWheels);
  Wheels().push_back(this);
  registered = true;
}

void WheelCollider::OnDisable() {
  Unlist(this);
  registered = false;
  grounded = false;
}

void WheelCollider::VisitFields(FieldVisitor& v) {
  Field(v, "radius", radius);
  Field(v, "mass", mass);
  Field(v, "suspensionDistance", suspensionDistance);
  Field(v, "suspensionSpring.spring", suspensionSpring.spring);
  Field(v, "suspensionSpring.damper", suspensionSpring.damper);
  Field(v, "forwardFriction.grip", forwardFriction.grip);
  Field(v, "forwardFriction.slideGrip", forwardFriction.slideGrip);
  Field(v, "forwardFriction.slideSpeed", forwardFriction.slideSpeed);
  Field(v, "forwardFriction.stiffness", forwardFriction.stiffness);
  Field(v, "sidewaysFriction.grip", sidewaysFriction.grip);
  Field(v, "sidewaysFriction.slideGrip", sidewaysFriction.slideGrip);
  Field(v, "sidewaysFriction.slideSpeed", sidewaysFriction.slideSpeed);
  Field(v, "sidewaysFriction.stiffness", sidewaysFriction.stiffness);
  Field(v, "motorTorque", motorTorque);
  Field(v, "brakeTorque", brakeTorque);
  Field(v, "steerAngle", steerAngle);
  Field(v, "layerMask", layerMask);
}

}  // namespace voltrix
