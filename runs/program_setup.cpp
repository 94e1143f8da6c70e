/*
 * Copies program content into a runner and creates its lamp materials. RunnerLamps hands out what
 * ApplyProgramContent has stored, so the content must be applied first.
 */
#include "runs/program_setup.h"

#include "runs/car_code.h"

namespace voltrix {

namespace {
MaterialPtr MakeLamp(const LampContent& lamp) {
  MaterialPtr material = Material::Create(lamp.shader, lamp.color);
  material->name = lamp.name;
  material->SetColor("_EmissionColor", lamp.emissionColor);
  // The glow colour is set but emission stays off, so a lamp begins dark until something switches
  // it on.
  material->SetEmission(false);
  return material;
}
}  // namespace

void ApplyProgramContent(CarCode& runner, const ProgramContent& content) {
  // Emptied first, so applying content a second time replaces the table instead of adding
  // duplicate types.
  runner.programTypes.clear();
  for (const CommandTypeContent& t : content.programTypes)
    runner.programTypes.push_back({t.name, t.maxStrength, t.type, t.hasStrength, t.displayColor, t.symbol});
  runner.maxTime = content.maxTime;
  runner.timeIncrement = content.timeIncrement;
  runner.turnFlashSpeed = content.turnFlashSpeed;
  runner.swapSpeed = content.swapSpeed;
  runner.noCommandColor = content.noCommandColor;
  runner.noCommandIcon = content.noCommandIcon;
  runner.brakeLights = MakeLamp(content.brakeLights);
  runner.rTurnSignal = MakeLamp(content.rTurnSignal);
  runner.lTurnSignal = MakeLamp(content.lTurnSignal);
}

VehicleLamps RunnerLamps(const CarCode& runner) {
  return {runner.brakeLights, runner.rTurnSignal, runner.lTurnSignal};
}

}  // namespace voltrix
