/*
 * Turns the object back to the identity rotation, writing the transform only when it has strayed.
 */
#include "effects/keep_upright.h"

#include "platform/core/transform.h"

namespace voltrix {

void KeepUpright::Straighten() {
  const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
  if (transform().Rotation() != upright) transform().SetRotation(upright);
}

}  // namespace voltrix
