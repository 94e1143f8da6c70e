#pragma once
// A command line of the program list: shows one command and forwards taps and arrows to the
// editor that owns it.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class CarCode;
class UiImage;
class Text;

/// The component of a command line.
class ProgramLine final : public Component {
 public:
  VOLTRIX_COMPONENT(ProgramLine)
  ProgramLine();
  ProgramLine(const ProgramLine&) = default;

  /// The editor that owns the line.
  Handle<CarCode> codeScript;
  /// Shows the type's colour, symbol and name.
  Handle<UiImage> typeButton;
  Handle<UiImage> typeSymbol;
  Handle<Text> typeText;
  /// The three strength bars.
  Handle<GameObject> strength1, strength2, strength3;
  /// The command's time and its 1-based number.
  Handle<Text> timeText;
  Handle<Text> numberText;
  /// Index of the line's command in the program.
  int index = 0;

  /// Tapping the line: opens its command for editing.
  void EditSettings();
  /// The line's arrows: moves its command one place (-1 earlier, +1 later).
  void ChangeOrder(int dir);

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace voltrix
