/*
 * Eases the camera object towards its goal in the fixed step, and blends position, rotation and
 * field of view together in two routines that advance once per frame. The flag followCam decides
 * whether the fixed step may move the camera: MoveToCam clears it, which also freezes wantedPos,
 * and MoveToTargetPos sets it again on arrival. Start has to run before a return glide, which ends
 * at the rotation and field of view captured there.
 */
#include "effects/cam_follow.h"

#include <algorithm>

#include "platform/core/time.h"

namespace voltrix {

void CamFollow::Start() {
  // Gives wantedPos a value before the first fixed step, so an early return glide has a
  // destination.
  if (GameObject* followed = target.Get()) wantedPos = followed->transform().Position() + offset;
  if (GameObject* cam = camTransform.Get()) setRot = cam->transform().Rotation();
  if (Camera* cam = thisCam.Get()) setFOV = cam->fieldOfView;
}

CamFollow::Pose CamFollow::CameraPose() const {
  Pose pose{glm::vec3(0.0f), glm::quat(1, 0, 0, 0), setFOV};
  if (GameObject* cam = camTransform.Get()) {
    pose.position = cam->transform().Position();
    pose.rotation = cam->transform().Rotation();
  }
  if (Camera* cam = thisCam.Get()) pose.fieldOfView = cam->fieldOfView;
  return pose;
}

void CamFollow::SetCameraPose(const Pose& pose) {
  if (GameObject* cam = camTransform.Get())
    cam->transform().SetPositionAndRotation(pose.position, pose.rotation);
  if (Camera* cam = thisCam.Get()) cam->fieldOfView = pose.fieldOfView;
}

void CamFollow::FixedUpdate() {
  GameObject* followed = target.Get();
  GameObject* cam = camTransform.Get();
  if (!followed || !followCam || scrolling || !cam) return;
  wantedPos = followed->transform().Position() + offset;
  // Critically damped smoothing towards the follow position, with no speed limit.
  const float dt = Time::FixedDeltaTime();
  // Here lerpSpeed is a divisor and must not be zero. With 0.3 and a 0.02 s step, x is about 0.133
  // and e about 0.875, so a camera at rest one unit away is about 0.992 units away after one step.
  const float omega = 2.0f / lerpSpeed;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 old = cam->transform().Position();
  const glm::vec3 c = old - wantedPos;
  const glm::vec3 tmp = (velocity + omega * c) * dt;
  velocity = (velocity - omega * tmp) * e;
  glm::vec3 next = wantedPos + (c + tmp) * e;
  // A positive dot product means the step went past the goal; landing on it with zero velocity
  // stops the camera swinging back.
  if (glm::dot(wantedPos - old, next - wantedPos) > 0.0f) {
    next = wantedPos;
    velocity = glm::vec3(0.0f);
  }
  cam->transform().SetPosition(next);
}

void CamFollow::MoveToStart() {
  if (gameObject().ActiveInHierarchy()) StartRoutine(MoveToTargetPos());
}

Routine CamFollow::MoveToCam(Handle<Camera> targetCam) {
  if (!targetCam) co_return;
  followCam = false;
  const Pose start = CameraPose();
  float remaining = moveToTime;
  while (remaining > 0.0f) {
    remaining -= Time::DeltaTime();
    // With moveToTime 2 and 1.5 left, tc is 0.25; the clamp holds it at 1 when the last frame
    // overruns.
    const float tc = std::clamp(1.0f - remaining / moveToTime, 0.0f, 1.0f);
    // Resolved again after each wait; if the camera is gone, time still runs down but the pose
    // stays put.
    if (Camera* to = targetCam.Get()) {
      const Transform& pose = to->transform();
      SetCameraPose({start.position + (pose.Position() - start.position) * tc,
                     glm::normalize(glm::lerp(start.rotation, pose.Rotation(), tc)),
                     start.fieldOfView + (to->fieldOfView - start.fieldOfView) * tc});
    }
    co_await EndOfFrame();
  }
  if (Camera* to = targetCam.Get())
    SetCameraPose({to->transform().Position(), to->transform().Rotation(), to->fieldOfView});
}

Routine CamFollow::MoveToTargetPos() {
  const Pose start = CameraPose();
  float remaining = moveToTime;
  while (remaining > 0.0f) {
    remaining -= Time::DeltaTime();
    const float tc = std::clamp(1.0f - remaining / moveToTime, 0.0f, 1.0f);
    SetCameraPose({start.position + (wantedPos - start.position) * tc,
                   glm::normalize(glm::lerp(start.rotation, setRot, tc)),
                   start.fieldOfView + (setFOV - start.fieldOfView) * tc});
    co_await EndOfFrame();
  }
  // Lands exactly on the goal, even when moveToTime is zero and the loop never runs, before
  // following resumes.
  SetCameraPose({wantedPos, setRot, setFOV});
  followCam = true;
}

void CamFollow::VisitFields(FieldVisitor& v) {
  Field(v, "target", target);
  Field(v, "camTransform", camTransform);
  Field(v, "thisCam", thisCam);
  Field(v, "lerpSpeed", lerpSpeed);
  Field(v, "offset", offset);
  Field(v, "moveToTime", moveToTime);
  Field(v, "followCam", followCam);
  Field(v, "wantedPos", wantedPos);
  Field(v, "velocity", velocity);
  Field(v, "setRot", setRot);
  Field(v, "setFOV", setFOV);
  Field(v, "canScroll", canScroll);
  Field(v, "scrolling", scrolling);
}

}  // namespace voltrix
