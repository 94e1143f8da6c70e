/*
 * Passes a line's taps and arrow presses, together with the line's index, to the editor held in
 * `codeScript`, and lists its fields for visitors.
 */
#include "runs/program_line.h"

#include "platform/widgets/ui_image.h"
#include "platform/widgets/text.h"
#include "runs/car_code.h"

namespace voltrix {

ProgramLine::ProgramLine() {
  DefineOperation("EditSettings", &ProgramLine::EditSettings);
}

void ProgramLine::EditSettings() {
  // With no editor behind the handle the tap does nothing; ChangeOrder treats the arrows alike.
  if (CarCode* editor = codeScript.Get()) editor->EditCode(index);
}

void ProgramLine::ChangeOrder(int dir) {
  if (CarCode* editor = codeScript.Get()) editor->SetOrder(index, dir);
}

void ProgramLine::VisitFields(FieldVisitor& v) {
  Field(v, "codeScript", codeScript);
  Field(v, "typeButton", typeButton);
  Field(v, "typeSymbol", typeSymbol);
  Field(v, "typeText", typeText);
  Field(v, "strength1", strength1);
  Field(v, "strength2", strength2);
  Field(v, "strength3", strength3);
  Field(v, "timeText", timeText);
  Field(v, "numberText", numberText);
  Field(v, "index", index);
}

}  // namespace voltrix
