/*
 * Puts a yes-or-no question over the current screen and runs a stored callback when the answer is
 * yes. Build makes the hidden veil and panel once, Ask fills in the texts, stores the callback and
 * shows them, and both buttons and Back end in Answer. Build has to run before Ask, since the root
 * and the text handles are set there.
 */
#include "presentation/screens/message_screen.h"

#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"

namespace voltrix::screens {

void MessageScreen::Build(MainSceneBuild& b) {
  screens = b.screens;
  // A dim veil over the whole canvas catches the clicks meant for the screen beneath.
  GameObject* veil = b.ui.Box("MessageVeil", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight}, {0, 0, 0, 0.55f}, 0);
  veil->AddComponent<CanvasHolder>()->fill = true;
  veil->SetActive(false);
  root = veil;
  GameObject* panel = b.ui.Box("MessagePanel", b.Pinned(&veil->transform(), {0.5f, 0.5f}), {440, 260}, {400, 200},
                               kPanelLight, 12);
  Transform* p = &panel->transform();
  question = b.ui.Label("MessageText", p, {20, 110}, {360, 70}, "", 22, kWhite, {0.5f, 0.5f});
  Button* yes = b.ui.Action("confirmButton", p, {30, 24}, {160, 56}, "Yes", kStop, 20);
  // Found by object name, so renaming the button means changing this lookup too; the result is
  // used without a null check.
  yesCaption = yes->transform().Find("confirmButtonCaption")->gameObject().GetComponent<Text>();
  Button* no = b.ui.Action("cancelButton", p, {210, 24}, {160, 56}, "Cancel", kButton, 20);
  Screens* navigator = b.screens;
  yes->onClick.AddBoundListener(navigator, [](Screens& s) {
    if (auto* message = dynamic_cast<MessageScreen*>(s.Find("message"))) message->Answer(true);
  });
  no->onClick.AddBoundListener(navigator, [](Screens& s) {
    if (auto* message = dynamic_cast<MessageScreen*>(s.Find("message"))) message->Answer(false);
  });
}

void MessageScreen::Ask(const std::string& text, const std::string& yes, std::function<void(Screens&)> then) {
  if (Text* shown = question.Get()) shown->text = text;
  if (Text* caption = yesCaption.Get()) caption->text = yes;
  // A second Ask before an answer replaces the first callback, which then never runs.
  confirm = std::move(then);
  SetRootShown(true);
}

void MessageScreen::Back(Screens&) { Answer(false); }

void MessageScreen::Answer(bool yes) {
  SetRootShown(false);
  // Moved out before it runs, so a callback that calls Ask again keeps the new question's
  // callback.
  std::function<void(Screens&)> then = std::move(confirm);
  confirm = nullptr;
  if (yes && then)
    if (Screens* s = screens.Get()) then(*s);
}

}  // namespace voltrix::screens
