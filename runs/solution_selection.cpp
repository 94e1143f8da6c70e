/*
 * Colours a menu tile's background by whether its entry's vehicle is the current one, and passes
 * the chosen tile itself to the component that loads its program.
 */
#include "runs/solution_selection.h"

#include "platform/core/game_object.h"
#include "platform/widgets/ui_image.h"
#include "platform/widgets/text.h"
#include "runs/car_code.h"

namespace voltrix {

SolutionSelection::SolutionSelection() { DefineOperation("Choose", &SolutionSelection::Choose); }

void SolutionSelection::SetColor(bool same) {
  if (UiImage* background = tile.Get()) background->color = same ? sameCar : wrongCar;
}

void SolutionSelection::Choose() {
  // The first tagged object that has a CarCode gets the tile; when there is none, choosing does
  // nothing.
  for (GameObject* runner : FindGameObjectsWithTag("CarCode")) {
    if (CarCode* code = runner->GetComponent<CarCode>()) {
      code->LoadProgram(this);
      return;
    }
  }
}

void SolutionSelection::VisitFields(FieldVisitor& v) {
  Field(v, "vehicle", vehicle);
  Field(v, "commands", commands);
  Field(v, "time", time);
  Field(v, "tile", tile);
  Field(v, "sameCar", sameCar);
  Field(v, "wrongCar", wrongCar);
  Field(v, "index", index);
}

}  // namespace voltrix
