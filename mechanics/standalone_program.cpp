// The scripted car's program holder.
#include "mechanics/standalone_program.h"

namespace voltrix {

// Hands the vehicle number, every command's four parts and the colour to a visitor; commands share
// field names, so only order tells them apart.
void StandaloneProgram::VisitFields(FieldVisitor& v) {
  Field(v, "vehicleSelection", vehicleSelection);
  for (CarProgram& command : carCode) {
    Field(v, "carCode.type", command.type);
    Field(v, "carCode.amount", command.amount);
    Field(v, "carCode.time", command.time);
    Field(v, "carCode.programType", command.programType);
  }
  Field(v, "carColor", carColor);
}

}  // namespace voltrix
