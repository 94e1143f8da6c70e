/*
 * Carries out a rigid body's reads and commands on the Bullet body behind it. Most methods start
 * at LiveBody, which brings pending settings and structure up to date and returns null when there
 * is no Bullet body. In that case velocities use the resting fields, poses and moves use the
 * transform, and forces are dropped. MovePosition and MoveRotation only record a target in the
 * shared BodyState, while DrawPose blends two stored poses without going through LiveBody.
 */
#include "platform/physics/rigid_body.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/physics/world_internal.h"

namespace voltrix {

using namespace physics_detail;

namespace physics_detail {

// The state is looked up again after Rebuild, so nothing read before the rebuild is relied on
// afterwards. Callers should likewise fetch the pointer afresh in each method rather than keep it,
// since a later call may rebuild. Settings are not applied here while the shape is dirty.
BodyState* LiveBody(const RigidBody& rb) {
  CheckSceneMoves();
  PhysicsWorld* world = Access::Placed(rb);
  if (!world) return nullptr;
  WorldImpl& impl = Access::Impl(*world);
  BodyState* b = Access::State(rb);
  // The body's own pending settings first, so `isKinematic = false; AddForce(...)` works.
  if (b && b->body && !b->shapeDirty) impl.ApplyPendingSettings(*b);
  if (impl.structureDirty) impl.Rebuild();
  b = Access::State(rb);
  return b && b->body ? b : nullptr;
}

}  // namespace physics_detail

namespace {

// The object's pose as the body holds it.
btTransform ObjectWorld(const BodyState& b) {
  // A kinematic body's pose is read from its motion target, others from Bullet. Bullet places a
  // body by its centre of mass, so the centre frame is undone to reach the object: with an
  // unrotated centre at (0, 1, 0) and the body at (0, 5, 0), the object is at (0, 4, 0).
  const btTransform& bodyWorld =
      b.applied.isKinematic ? b.motion.target : b.body->getWorldTransform();
  return bodyWorld * b.centerFrame.inverse();
}

}  // namespace

// Only settings are taken over. The Bullet state and resting velocities are not listed, so the
// copy does not share the source's body or motion.
RigidBody::RigidBody(const RigidBody& other)
    : PhysicsComponent(other),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      useGravity(other.useGravity),
      isKinematic(other.isKinematic),
      collisionDetectionMode(other.collisionDetectionMode),
      solverIterations(other.solverIterations),
      maxAngularVelocity(other.maxAngularVelocity),
      interpolation(other.interpolation),
      centerOfMass(other.centerOfMass),
      automaticCenterOfMass(other.automaticCenterOfMass) {}

glm::vec3 RigidBody::Velocity() const {
  const BodyState* b = LiveBody(*this);
  return b ? ToGlm(b->body->getLinearVelocity()) : restingVelocity;
}

void RigidBody::SetVelocity(const glm::vec3& velocity) {
  BodyState* b = LiveBody(*this);
  if (!b) {
    restingVelocity = velocity;
    return;
  }
  b->body->setLinearVelocity(ToBt(velocity));
  // Bullet does not move a sleeping body, so a new velocity must also wake it. The argument forces
  // activation even on kinematic bodies, hence the check.
  if (!isKinematic) b->body->activate(true);
}

glm::vec3 RigidBody::AngularVelocity() const {
  const BodyState* b = LiveBody(*this);
  return b ? ToGlm(b->body->getAngularVelocity()) : restingAngularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& angularVelocity) {
  BodyState* b = LiveBody(*this);
  if (!b) {
    restingAngularVelocity = angularVelocity;
    return;
  }
  b->body->setAngularVelocity(ToBt(angularVelocity));
  if (!isKinematic) b->body->activate(true);
}

glm::vec3 RigidBody::GetPointVelocity(const glm::vec3& worldPoint) const {
  const BodyState* b = LiveBody(*this);
  if (!b) return restingVelocity;
  const btVector3 offset = ToBt(worldPoint) - b->body->getCenterOfMassPosition();
  // Adds the spin's share to the linear velocity: moving at (1, 0, 0) and turning at (0, 2, 0), a
  // point offset by (0, 0, 1) moves at (3, 0, 0).
  return ToGlm(b->body->getVelocityInLocalPoint(offset));
}

// Forces gather until the step, while impulses change the velocity at once. Bullet divides both by
// mass, so the mass-independent modes multiply by it first: at mass 4, an acceleration of 2
// becomes a force of 8.
void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
  BodyState* b = LiveBody(*this);
  if (!b || isKinematic) return;
  btRigidBody& body = *b->body;
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      body.applyCentralForce(ToBt(force * mass));
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      body.applyCentralImpulse(ToBt(force * mass));
      break;
  }
  body.activate(true);
}

void RigidBody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                                   ForceMode mode) {
  AddForcesAtPosition({&force, 1}, worldPoint, mode);
}

// The body and offset are looked up once for the whole batch. Multiplying by mass cancels it for
// the linear part only; the spin an off-centre push gives still depends on inertia.
void RigidBody::AddForcesAtPosition(std::span<const glm::vec3> forces, const glm::vec3& worldPoint,
                                    ForceMode mode) {
  BodyState* b = LiveBody(*this);
  if (!b || isKinematic) return;
  btRigidBody& body = *b->body;
  // Forces move nothing until the step: the centre of mass stays where it is.
  const btVector3 offset = ToBt(worldPoint) - body.getCenterOfMassPosition();
  for (const glm::vec3& force : forces) {
    switch (mode) {
      case ForceMode::Force:
        body.applyForce(ToBt(force), offset);
        break;
      case ForceMode::Acceleration:
        body.applyForce(ToBt(force * mass), offset);
        break;
      case ForceMode::Impulse:
        body.applyImpulse(ToBt(force), offset);
        break;
      case ForceMode::VelocityChange:
        body.applyImpulse(ToBt(force * mass), offset);
        break;
    }
  }
  body.activate(true);
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  BodyState* b = LiveBody(*this);
  if (!b || isKinematic) return;
  btRigidBody& body = *b->body;
  // Acceleration and velocity change turn the body alike whatever its inertia.
  const btMatrix3x3 inertia = body.getInvInertiaTensorWorld().inverse();
  switch (mode) {
    case ForceMode::Force:
      body.applyTorque(ToBt(torque));
      break;
    case ForceMode::Acceleration:
      // Bullet multiplies torque by the inverse world inertia, so the tensor applied here cancels
      // out.
      body.applyTorque(inertia * ToBt(torque));
      break;
    case ForceMode::Impulse:
      body.applyTorqueImpulse(ToBt(torque));
      break;
    case ForceMode::VelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + ToBt(torque));
      break;
  }
  body.activate(true);
}

// LiveBody runs first so that the automatic centre is read after any rebuild. Without a body, the
// automatic centre is reported as zero.
glm::vec3 RigidBody::CenterOfMass() const {
  const BodyState* b = LiveBody(*this);
  if (!automaticCenterOfMass) return centerOfMass;
  return b ? b->automaticCenter : glm::vec3(0.0f);
}

// Clearing the flag is what makes the given point count; while it is set, CenterOfMass ignores the
// field.
void RigidBody::SetCenterOfMass(const glm::vec3& localPoint) {
  centerOfMass = localPoint;
  automaticCenterOfMass = false;
}

void RigidBody::ResetCenterOfMass() { automaticCenterOfMass = true; }

glm::vec3 RigidBody::WorldCenterOfMass() const {
  const BodyState* b = LiveBody(*this);
  if (!b) return transform().Position() + transform().Rotation() * CenterOfMass();
  return ToGlm((ObjectWorld(*b) * b->centerFrame).getOrigin());
}

void RigidBody::MovePosition(const glm::vec3& position) {
  BodyState* b = LiveBody(*this);
  if (!b) {
    transform().SetPosition(position);
    return;
  }
  // The first pending move fills both halves of the target from the current pose, so moving only
  // the position keeps the rotation. Later calls overwrite just their own half, letting
  // MovePosition and MoveRotation combine in either order.
  if (!b->pendingMove) {
    const btTransform now = ObjectWorld(*b);
    b->moveTarget = {ToGlm(now.getOrigin()), ToGlm(now.getRotation())};
  }
  b->moveTarget.position = position;
  b->pendingMove = true;
}

void RigidBody::MoveRotation(const glm::quat& rotation) {
  BodyState* b = LiveBody(*this);
  if (!b) {
    transform().SetRotation(rotation);
    return;
  }
  if (!b->pendingMove) {
    const btTransform now = ObjectWorld(*b);
    b->moveTarget = {ToGlm(now.getOrigin()), ToGlm(now.getRotation())};
  }
  // Kept at unit length, so a quaternion of (w 2, 0, 0, 0) is stored as identity.
  b->moveTarget.rotation = glm::normalize(rotation);
  b->pendingMove = true;
}

// Gives the object's origin, not its centre of mass. A pending move does not show here until it
// has been carried out.
glm::vec3 RigidBody::Position() const {
  const BodyState* b = LiveBody(*this);
  return b ? ToGlm(ObjectWorld(*b).getOrigin()) : transform().Position();
}

glm::quat RigidBody::Rotation() const {
  const BodyState* b = LiveBody(*this);
  return b ? ToGlm(ObjectWorld(*b).getRotation()) : transform().Rotation();
}

bool RigidBody::IsSleeping() const {
  const BodyState* b = LiveBody(*this);
  return b && !isKinematic && !b->body->isActive();
}

void RigidBody::WakeUp() {
  if (BodyState* b = LiveBody(*this)) b->body->activate(true);
}

// Reads the state directly, so drawing never triggers a rebuild or applies settings. With x at 0
// before and 4 after, an alpha of 0.25 draws at 1; clamping prevents drawing beyond either pose.
void RigidBody::DrawPose(float alpha, glm::vec3& position, glm::quat& rotation) const {
  const BodyState* b = state;
  if (interpolation != RigidbodyInterpolation::Interpolate || !b || !b->body) {
    position = transform().Position();
    rotation = transform().Rotation();
    return;
  }
  const float t = std::clamp(alpha, 0.0f, 1.0f);
  position = glm::mix(b->before.position, b->after.position, t);
  rotation = glm::slerp(b->before.rotation, b->after.rotation, t);
}

void RigidBody::VisitFields(FieldVisitor& visitor) {
  Field(visitor, "mass", mass);
  Field(visitor, "drag", drag);
  Field(visitor, "angularDrag", angularDrag);
  Field(visitor, "useGravity", useGravity);
  Field(visitor, "isKinematic", isKinematic);
  // Enums pass through the visitor as integers and are clamped on return, so a visitor that writes
  // 7 leaves mode 2 rather than an invalid value.
  int mode = static_cast<int>(collisionDetectionMode);
  Field(visitor, "collisionDetectionMode", mode);
  collisionDetectionMode = static_cast<CollisionDetectionMode>(std::clamp(mode, 0, 2));
  Field(visitor, "solverIterations", solverIterations);
  Field(visitor, "maxAngularVelocity", maxAngularVelocity);
  int smoothing = static_cast<int>(interpolation);
  Field(visitor, "interpolation", smoothing);
  interpolation = static_cast<RigidbodyInterpolation>(std::clamp(smoothing, 0, 1));
  Field(visitor, "centerOfMass", centerOfMass);
  Field(visitor, "automaticCenterOfMass", automaticCenterOfMass);
}

}  // namespace voltrix
