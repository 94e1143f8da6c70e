#include "programs/drive_command.h"

#include "platform/physics/rigid_body.h"

namespace voltrix {

void DriveCommand(VehicleController2& car, const CarProgram& command) {
  // The car is held still from spawning until its first command.
  if (RigidBody* body = car.thisRigid.Get(); body && body->isKinematic) {
    body->isKinematic = false;
    body->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
  }
  car.throttle = 0.0f;
  car.steering = 0.0f;
  car.brake = 0.0f;
  switch (command.type) {
    case kThrottle: car.throttle = command.amount; break;
    case kSteering: car.steering = command.amount; break;
    case kBrake: car.brake = command.amount; break;
    default: break;  // drives nothing
  }
}

}  // namespace voltrix
