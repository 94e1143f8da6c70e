/*
 * Builds a placeholder screen: a hidden, canvas-wide holder with a centred panel that carries the
 * title, the notice and a Back button. The holder becomes the screen's root, and the panel is kept
 * for derived classes to fill.
 */
#include "presentation/screens/host_screen.h"

#include "platform/core/transform.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "presentation/screens/main_scene_build.h"
#include "presentation/screens/widgets.h"

namespace voltrix::screens {

void HostScreen::Build(MainSceneBuild& b) {
  GameObject* holder = b.ui.Panel(name + "-screen", b.root, {0, 0}, {kCanvasWidth, kCanvasHeight});
  holder->AddComponent<CanvasHolder>()->fill = true;
  holder->SetActive(false);
  root = holder;
  GameObject* box = b.ui.Box("HostPanel", b.Pinned(&holder->transform(), {0.5f, 0.5f}), {340, 210}, {600, 300},
                             kPanel, 12);
  panel = box;
  Transform* p = &box->transform();
  b.ui.Label("HostTitle", p, {30, 226}, {540, 50}, title, 30, kGold);
  b.ui.Label("HostNotice", p, {30, 130}, {540, 80}, notice, 19, kWhite);
  Button* back = b.ui.Action("backButton", p, {30, 28}, {200, 56}, "Back", kButton, 20);
  // The target name is copied into the listener, so the button does not depend on this object.
  back->onClick.AddBoundListener(b.screens, [to = backTo](Screens& s) { s.Open(to); });
}

}  // namespace voltrix::screens
