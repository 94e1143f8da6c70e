#pragma once
// Screens: the parts of the main scene the player moves between (main menu, level selection,
// level, result, the menus' hosts). Each is a class of its own, built once when the main scene
// is composed and then shown and hidden; the `Screens` component on the canvas owns them, so
// they go with the scene and a reload builds them afresh. Screens hold only handles to the
// objects they show.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix::screens {

class Screens;
struct MainSceneBuild;

class Screen {
 public:
  /// `name` is the screen's name in scripts and dumps ("main-menu", "packs", ...); Esc leads
  /// from it to `backTo` unless the screen decides otherwise.
  Screen(std::string name, std::string backTo) : name(std::move(name)), backTo(std::move(backTo)) {}
  virtual ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  const std::string& Name() const { return name; }
  /// Composes the screen's objects (once, while the main scene is built).
  virtual void Build(MainSceneBuild& build) = 0;
  /// Once every screen is built: takes its references to what other screens made.
  virtual void Connect(MainSceneBuild& build) { (void)build; }
  /// Becomes the screen the player sees.
  virtual void Show() { SetRootShown(true); }
  /// Makes way for another screen.
  virtual void Hide() { SetRootShown(false); }
  /// Esc on this screen: by default the screen it was reached from.
  virtual void Back(Screens& screens);
  /// The player sees this screen now.
  virtual bool IsShown() const;
  /// Of several screens shown at once (a question over the menu), the one with the highest
  /// layer is the one the player is on.
  virtual int Layer() const { return 0; }

 protected:
  void SetRootShown(bool shown);
  /// The screen's own panel, under the interface root.
  Handle<GameObject> root;
  std::string name;
  std::string backTo;
};

/// The main scene's screens and the way between them.
class Screens final : public Component {
 public:
  VOLTRIX_COMPONENT(Screens)
  /// The tag of the object carrying this component.
  static constexpr const char* kTag = "Screens";
  Screens() = default;
  // The screens are the scene's own: a copy of the canvas gets none of them.
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  /// Adds a screen; its name must be new.
  Screen& Add(std::unique_ptr<Screen> screen);
  Screen* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<Screen>>& All() const { return screens; }
  /// Hides every other screen and shows the named one; false when there is none.
  bool Open(const std::string& name);
  /// The screen the player is on: the shown screen of the highest layer, the first of those.
  Screen* Current() const;
  /// Esc: one screen back from the current one.
  void Back();
  /// Ends the game (asks the application to close its window).
  void Quit();
  /// What Quit does; set by the application.
  std::function<void()> onQuit;
  /// Set once Quit was asked for, whether or not anything listens.
  bool quitRequested = false;

  /// The main scene's screens, or null while no main scene with screens is loaded.
  static Screens* InMainScene();

 private:
  std::vector<std::unique_ptr<Screen>> screens;
};

}  // namespace voltrix::screens
