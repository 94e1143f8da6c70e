#pragma once
// The run camera: follows a target at a fixed offset every fixed step, and glides to another
// camera's pose or back to the follow pose over a fixed time.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/render/camera.h"

namespace voltrix {

/// Drives the main camera.
class CamFollow final : public Component {
 public:
  VOLTRIX_COMPONENT(CamFollow)

  /// The object followed; may be none.
  Handle<GameObject> target;
  /// The main camera's object, and the camera whose field of view changes.
  Handle<GameObject> camTransform;
  Handle<Camera> thisCam;
  /// Smoothing time of the follow, seconds.
  float lerpSpeed = 0.3f;
  /// Camera position relative to the target while following.
  glm::vec3 offset{0.0f};
  /// Duration of every glide, seconds of game time.
  float moveToTime = 0.0f;
  /// Following is on.
  bool followCam = true;
  /// Follow position: target position + offset while following.
  glm::vec3 wantedPos{0.0f};
  /// Velocity state of the follow smoothing.
  glm::vec3 velocity{0.0f};
  /// Follow rotation and field of view, captured at start.
  glm::quat setRot{1, 0, 0, 0};
  float setFOV = 60.0f;
  /// Dragging is allowed; the player has dragged the view (following is suspended).
  bool canScroll = false;
  bool scrolling = false;

  void Start() override;
  void FixedUpdate() override;
  /// Starts the glide back to the follow pose.
  void MoveToStart();
  /// Glide to the pose of `targetCam` (start it as a routine); none leaves the camera alone.
  Routine MoveToCam(Handle<Camera> targetCam);
  /// Glide back to the follow pose; switches following on at its end.
  Routine MoveToTargetPos();

  void VisitFields(FieldVisitor& v) override;

 private:
  struct Pose {
    glm::vec3 position;
    glm::quat rotation;
    float fieldOfView;
  };
  Pose CameraPose() const;
  void SetCameraPose(const Pose& pose);
};

}  // namespace voltrix
