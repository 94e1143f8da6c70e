#pragma once
// The program of a scripted car, kept on the road's object by the level designer: which vehicle
// drives it, what it drives and the car's colour.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "programs/car_program.h"

namespace voltrix {

/// A scripted car's program: level content on the road's object.
class StandaloneProgram final : public Component {
 public:
  VOLTRIX_COMPONENT(StandaloneProgram)

  /// Number of the scripted car's vehicle in the vehicle catalogue.
  int vehicleSelection = 0;
  /// The commands, in the order they run; empty for a new holder.
  CarProgramList carCode;
  /// Body colour of the scripted car (RGBA, 0..1).
  glm::vec4 carColor{1.0f};

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
