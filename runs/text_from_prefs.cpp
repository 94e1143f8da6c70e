#include "runs/text_from_prefs.h"

#include "platform/prefs/prefs.h"
#include "platform/widgets/text.h"

namespace voltrix {

namespace {
// The name of the repeating read among this component's deferred calls.
constexpr const char* kRead = "UpdateValue";
}  // namespace

TextFromPrefs::TextFromPrefs() { DefineOperation(kRead, &TextFromPrefs::UpdateValue); }

void TextFromPrefs::Start() {
  UpdateValue();
  ScheduleNext();
}

void TextFromPrefs::ScheduleNext() {
  // A deferred call, not a routine: it goes on while the labels' panel is hidden. A period of
  // 0 lands in the next frame's pass of due calls, never in the pass that issued it.
  Handle<TextFromPrefs> self(this);
  Invoke(kRead, updateTime, [self] {
    if (TextFromPrefs* t = self.Get()) {
      t->UpdateValue();
      t->ScheduleNext();
    }
  });
}

void TextFromPrefs::UpdateValue() {
  const std::string shown = std::to_string(Prefs().GetInt(value));
  for (const Handle<Text>& label : texts)
    if (Text* t = label.Get()) t->text = shown;
}

void TextFromPrefs::VisitFields(FieldVisitor& v) {
  Field(v, "texts", texts);
  Field(v, "value", value);
  Field(v, "updateTime", updateTime);
}

}  // namespace voltrix
