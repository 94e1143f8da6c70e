/*
 * Owns the screens and moves between them. Open looks a screen up by name, hides the others and
 * shows it; Back asks the topmost shown screen where to go, which by default leads to Open again
 * with that screen's backTo.
 */
#include "presentation/screens/screen.h"

#include <cassert>

#include "platform/core/scene.h"
#include "presentation/screens/ui.h"

namespace voltrix::screens {

void Screen::Back(Screens& screens) {
  if (!backTo.empty()) screens.Open(backTo);
}

bool Screen::IsShown() const {
  const GameObject* o = root.Get();
  return o && o->ActiveInHierarchy();
}

void Screen::SetRootShown(bool shown) { SetShown(root, shown); }

Screen& Screens::Add(std::unique_ptr<Screen> screen) {
  // Find returns the first match, so a second screen of the same name could not be opened.
  assert(screen && !Find(screen->Name()) && "screen names are unique");
  screens.push_back(std::move(screen));
  return *screens.back();
}

Screen* Screens::Find(const std::string& name) const {
  for (const auto& each : screens)
    if (each->Name() == name) return each.get();
  return nullptr;
}

bool Screens::Open(const std::string& name) {
  Screen* wanted = Find(name);
  // Checked before anything is hidden, so an unknown name leaves the present screen up.
  if (!wanted) return false;
  for (const auto& each : screens)
    if (each.get() != wanted) each->Hide();
  wanted->Show();
  return true;
}

Screen* Screens::Current() const {
  Screen* best = nullptr;
  for (const auto& each : screens)
    if ((!best || each->Layer() > best->Layer()) && each->IsShown()) best = each.get();
  return best;
}

void Screens::Back() {
  if (Screen* shown = Current()) shown->Back(*this);
}

void Screens::Quit() {
  quitRequested = true;
  if (onQuit) onQuit();
}

Screens* Screens::InMainScene() {
  Scene* main = SceneManager::Main();
  if (!main || main->IsUnloading()) return nullptr;
  // The tag search can also return objects of other loaded scenes, hence the scene check.
  for (GameObject* each : FindGameObjectsWithTag(kTag))
    if (each->GetScene() == main)
      if (Screens* found = each->GetComponent<Screens>()) return found;
  return nullptr;
}

}  // namespace voltrix::screens
