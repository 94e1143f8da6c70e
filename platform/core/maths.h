#pragma once
// Rotation conventions: x right, y up, z forward; Euler angles in degrees applied z, then x,
// then y, each about the parent's axes; +y turns forward (0,0,1) toward right (1,0,0).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace voltrix {

/// The rotation of Euler angles (x, y, z) in degrees.
glm::quat QuatFromEuler(const glm::vec3& degrees);
/// Euler angles in degrees, each in [0, 360), that give this rotation.
glm::vec3 EulerFromQuat(const glm::quat& rotation);
/// The rotation turning forward (0,0,1) to `forward` with its up as close to `up` as can be.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

}  // namespace voltrix
