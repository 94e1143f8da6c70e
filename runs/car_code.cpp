// CarCode's operations and its field declaration.
#include "runs/car_code.h"

#include "platform/core/time.h"
#include "effects/cam_follow.h"
#include "platform/physics/physics.h"
#include "simulation/vehicle_controller.h"

namespace voltrix {

// Ties each name to a method so that it can be called by that name, as AddProgram does with
// Invoke("ListToEnd", 0.1f). The string here and the one in the call must stay equal, so rename
// both together. The methods registered here all take no arguments; those that need one, such as
// EditCode or SetOrder, are called directly.
CarCode::CarCode() {
  DefineOperation("CanScroll", &CarCode::CanScroll);
  DefineOperation("SetArrow", &CarCode::SetArrow);
  DefineOperation("ListToEnd", &CarCode::ListToEnd);
  DefineOperation("AddProgram", &CarCode::AddProgram);
  DefineOperation("DeleteCode", &CarCode::DeleteCode);
  DefineOperation("CloseEdit", &CarCode::CloseEdit);
  DefineOperation("ClearProgram", &CarCode::ClearProgram);
  DefineOperation("ChangeStrength", &CarCode::ChangeStrength);
  DefineOperation("SolutionWarningLoad", &CarCode::SolutionWarningLoad);
}

// Hands each listed member to the visitor under its name. The runner's inherited fields are listed
// here too, since the base class's own VisitFields is not called from this method: a field added
// to ProgramRunner reaches a visitor of CarCode only with a line of its own here. The command
// table programTypes, the composed newProgram, the program carCode and the three lamp materials
// are not passed on, so code that works through the visitor does not meet them.
void CarCode::VisitFields(FieldVisitor& v) {
  Field(v, "sceneCreator", sceneCreator);
  Field(v, "gameTracker", gameTracker);
  Field(v, "vehicle", vehicle);
  Field(v, "controllerBase", controllerBase);
  Field(v, "camFollow", camFollow);
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "targetArrow", targetArrow);
  Field(v, "levelCam", levelCam);
  Field(v, "currentVehicle", currentVehicle);
  Field(v, "controller", controller);
  Field(v, "noCommandColor", noCommandColor);
  Field(v, "noCommandIcon", noCommandIcon);
  Field(v, "commandButtons", commandButtons);
  Field(v, "commandHighlight", commandHighlight);
  Field(v, "maxTime", maxTime);
  Field(v, "timeIncrement", timeIncrement);
  Field(v, "currentType", currentType);
  // Runs parallel to carCode, which is not visited: entry i is the line of command i, so replacing
  // this list alone would break the pairing that the editor indexes by.
  Field(v, "programList", programList);
  Field(v, "editExisting", editExisting);
  Field(v, "editIndex", editIndex);
  Field(v, "newestEdit", newestEdit);
  Field(v, "playProgram", playProgram);
  Field(v, "spawned", spawned);
  Field(v, "currentCommand", currentCommand);
  Field(v, "currentStepTime", currentStepTime);
  Field(v, "lastStepTime", lastStepTime);
  Field(v, "currentStepCount", currentStepCount);
  Field(v, "wantedSteps", wantedSteps);
  Field(v, "fixedTimestep", fixedTimestep);
  Field(v, "timer", timer);
  Field(v, "listTemplate", listTemplate);
  Field(v, "listRect", listRect);
  Field(v, "typeButton", typeButton);
  Field(v, "typeSymbol", typeSymbol);
  Field(v, "typeText", typeText);
  Field(v, "warningMessage", warningMessage);
  Field(v, "strength1", strength1);
  Field(v, "strength2", strength2);
  Field(v, "strength3", strength3);
  Field(v, "strength4", strength4);
  Field(v, "strength5", strength5);
  Field(v, "strength6", strength6);
  Field(v, "timeText", timeText);
  Field(v, "timeText2", timeText2);
  // Both sliders hold time × maxTime and not seconds; with maxTime 5, a command of 2 s stands at
  // 10.
  Field(v, "editTimeSlider", editTimeSlider);
  Field(v, "newTimeSlider", newTimeSlider);
  Field(v, "menuSlide", menuSlide);
  Field(v, "goalSlide", goalSlide);
  Field(v, "runningButtons", runningButtons);
  Field(v, "currentCommandSlider", currentCommandSlider);
  Field(v, "currentCommandTitle", currentCommandTitle);
  Field(v, "currentCommandColor", currentCommandColor);
  Field(v, "currentCommandSymbol", currentCommandSymbol);
  Field(v, "currentCommandNumber", currentCommandNumber);
  Field(v, "programListRect", programListRect);
  Field(v, "programListGroup", programListGroup);
  // A duration in spite of its name: a larger value makes the reorder animation slower.
  Field(v, "swapSpeed", swapSpeed);
  Field(v, "cantSwap", cantSwap);
  Field(v, "solutionButtons", solutionButtons);
  Field(v, "solutionWarning", solutionWarning);
  Field(v, "vehicleSelector", vehicleSelector);
  Field(v, "editProgram", editProgram);
  Field(v, "addProgram", addProgram);
  Field(v, "turnFlashSpeed", turnFlashSpeed);
  Field(v, "physicsScripts", physicsScripts);
  Field(v, "extraVehicleScripts", extraVehicleScripts);
  Field(v, "solutions", solutions);
  Field(v, "programs", programs);
  Field(v, "loadedProgram", loadedProgram);
  Field(v, "loadedVehicle", loadedVehicle);
  Field(v, "solutionTile", solutionTile);
  Field(v, "solutionsMenu", solutionsMenu);
  Field(v, "disabled", disabled);
  Field(v, "challengeMode", challengeMode);
  Field(v, "simScene", simScene);
  Field(v, "lastSelectedSolution", lastSelectedSolution);
  Field(v, "skipCheck", skipCheck);
  Field(v, "startingGame", startingGame);
}

}  // namespace voltrix
