/*
 * Exposes joint settings to field visitors and packs them into one setup record. The named
 * per-axis fields become arrays in x, y, z order, so whoever reads the record can loop over axes.
 * Visiting passes fields by reference, and two helpers cover the types that are not visited
 * directly: motions travel as integers and drives as three separate entries.
 */
#include "platform/physics/joint.h"

#include <algorithm>
#include <string>

#include "platform/core/game_object.h"
#include "platform/physics/rigid_body.h"

namespace voltrix {

namespace {

// The visitor may write as well as read, so the value is taken back after the call. It is clamped
// before the cast: a stored 7 becomes 2 and -1 becomes 0, which keeps the enum within the range 0
// to 2.
void MotionField(FieldVisitor& visitor, const char* name, JointMotion& motion) {
  int value = static_cast<int>(motion);
  Field(visitor, name, value);
  motion = static_cast<JointMotion>(std::clamp(value, 0, 2));
}

// Each part gets a dotted name, such as "xDrive.positionSpring". The strings are named locals so
// that the pointers last through the calls; they end with this function, so a visitor that keeps a
// name must copy it.
void DriveFields(FieldVisitor& visitor, const std::string& name, JointDrive& drive) {
  const std::string spring = name + ".positionSpring";
  const std::string damper = name + ".positionDamper";
  const std::string force = name + ".maximumForce";
  Field(visitor, spring.c_str(), drive.positionSpring);
  Field(visitor, damper.c_str(), drive.positionDamper);
  Field(visitor, force.c_str(), drive.maximumForce);
}

}  // namespace

// The copy is connected to the same body as the original. The fields are listed by hand, so one
// added to the class must be added here too or copies would start with its default.
Joint::Joint(const Joint& other)
    : PhysicsComponent(other),
      connectedBody(other.connectedBody),
      anchor(other.anchor),
      autoConfigureConnectedAnchor(other.autoConfigureConnectedAnchor),
      connectedAnchor(other.connectedAnchor),
      enableCollision(other.enableCollision) {}

// The anchor is in the object's own space, so the result follows the object's transform and is
// worked out anew on each call.
glm::vec3 Joint::WorldAnchor() const { return transform().TransformPoint(anchor); }

void Joint::VisitFields(FieldVisitor& visitor) {
  Field(visitor, "connectedBody", connectedBody);
  Field(visitor, "anchor", anchor);
  Field(visitor, "autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
  Field(visitor, "connectedAnchor", connectedAnchor);
  Field(visitor, "enableCollision", enableCollision);
}

// The record is a snapshot: fields changed later show up only in a new call.
Joint::Setup ConfigurableJoint::Describe() const {
  Setup setup;
  setup.axis = axis;
  setup.secondaryAxis = secondaryAxis;
  // Index 0 is x, 1 is y and 2 is z in all four arrays; swapping two entries would still compile
  // but would constrain the wrong axis.
  setup.linear[0] = xMotion;
  setup.linear[1] = yMotion;
  setup.linear[2] = zMotion;
  setup.angular[0] = angularXMotion;
  setup.angular[1] = angularYMotion;
  setup.angular[2] = angularZMotion;
  setup.linearLimit = linearLimit;
  // Rotation about x has separate low and high limits, while y and z have one limit each.
  setup.lowAngularXLimit = lowAngularXLimit;
  setup.highAngularXLimit = highAngularXLimit;
  setup.angularYLimit = angularYLimit;
  setup.angularZLimit = angularZLimit;
  setup.linearDrive[0] = xDrive;
  setup.linearDrive[1] = yDrive;
  setup.linearDrive[2] = zDrive;
  setup.angularDrive[0] = angularXDrive;
  setup.angularDrive[1] = angularYDrive;
  setup.angularDrive[2] = angularZDrive;
  setup.targetPosition = targetPosition;
  setup.targetVelocity = targetVelocity;
  setup.targetRotation = targetRotation;
  setup.targetAngularVelocity = targetAngularVelocity;
  return setup;
}

// The shared joint fields are visited first, then this type's own. A new field belongs both here
// and in Describe, unless only one of them needs it.
void ConfigurableJoint::VisitFields(FieldVisitor& visitor) {
  Joint::VisitFields(visitor);
  Field(visitor, "axis", axis);
  Field(visitor, "secondaryAxis", secondaryAxis);
  MotionField(visitor, "xMotion", xMotion);
  MotionField(visitor, "yMotion", yMotion);
  MotionField(visitor, "zMotion", zMotion);
  MotionField(visitor, "angularXMotion", angularXMotion);
  MotionField(visitor, "angularYMotion", angularYMotion);
  MotionField(visitor, "angularZMotion", angularZMotion);
  Field(visitor, "linearLimit", linearLimit);
  Field(visitor, "lowAngularXLimit", lowAngularXLimit);
  Field(visitor, "highAngularXLimit", highAngularXLimit);
  Field(visitor, "angularYLimit", angularYLimit);
  Field(visitor, "angularZLimit", angularZLimit);
  // Each call makes three entries, so the six drives add eighteen names in all.
  DriveFields(visitor, "xDrive", xDrive);
  DriveFields(visitor, "yDrive", yDrive);
  DriveFields(visitor, "zDrive", zDrive);
  DriveFields(visitor, "angularXDrive", angularXDrive);
  DriveFields(visitor, "angularYDrive", angularYDrive);
  DriveFields(visitor, "angularZDrive", angularZDrive);
  Field(visitor, "targetPosition", targetPosition);
  Field(visitor, "targetVelocity", targetVelocity);
  Field(visitor, "targetRotation", targetRotation);
  Field(visitor, "targetAngularVelocity", targetAngularVelocity);
}

}  // namespace voltrix
