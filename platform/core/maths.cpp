#include "platform/core/maths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace voltrix {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

float Wrap360(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0) wrapped += 360.0f;
  // fmod of a tiny negative can round up to exactly 360.
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

bool IsPlusZero(float value) { return std::bit_cast<std::uint32_t>(value) == 0u; }
}  // namespace

glm::quat QuatFromEuler(const glm::vec3& degrees) {
  // A turn about x or y alone (a wheel's spin, a mount's steering) is worked out without the two
  // identity turns, which change nothing but the signs of its zeros: the same quaternion to the
  // bit, those signs included.
  if (IsPlusZero(degrees.y) && IsPlusZero(degrees.z)) {
    const glm::quat qx = glm::angleAxis(degrees.x * kDegToRad, glm::vec3(1, 0, 0));
    return glm::quat(qx.w, qx.x + 0.0f, 0.0f, 0.0f);
  }
  if (IsPlusZero(degrees.x) && IsPlusZero(degrees.z)) {
    const glm::quat qy = glm::angleAxis(degrees.y * kDegToRad, glm::vec3(0, 1, 0));
    return glm::quat(qy.w, 0.0f, qy.y + 0.0f, 0.0f);
  }
  const glm::quat qx = glm::angleAxis(degrees.x * kDegToRad, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(degrees.y * kDegToRad, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(degrees.z * kDegToRad, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 EulerFromQuat(const glm::quat& rotation) {
  // R = Ry * Rx * Rz; read the angles off the rotation matrix (glm is column-major: m[col][row]).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  const float m12 = m[2][1];
  const float sx = std::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: yaw and roll share one axis; put it all in yaw.
    z = 0.0f;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = glm::normalize(forward);
  glm::vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-12f) {
    // Up is parallel to forward: any perpendicular will do.
    r = glm::cross(std::abs(f.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), f);
    r = glm::cross(f, r);
  }
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace voltrix
