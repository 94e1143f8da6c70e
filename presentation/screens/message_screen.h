#pragma once
// A question over whatever screen is shown ("Quit Voltrix?"): the screen beneath stays in view
// but takes no clicks until the player answers.
#include <functional>
#include <string>

#include "presentation/screens/screen.h"

namespace voltrix {
class Text;
namespace screens {

class MessageScreen final : public Screen {
 public:
  MessageScreen() : Screen("message", "") {}
  void Build(MainSceneBuild& build) override;
  /// Shows the question; `confirm` runs when the player answers yes.
  void Ask(const std::string& question, const std::string& yes, std::function<void(Screens&)> confirm);
  /// Dismisses the question.
  void Back(Screens& screens) override;
  /// The screen beneath is another screen's business.
  void Show() override { SetRootShown(true); }
  int Layer() const override { return 10; }
  /// The player's answer: the question goes, and a yes does what was asked.
  void Answer(bool yes);

 private:
  Handle<Text> question;
  Handle<Text> yesCaption;
  Handle<Screens> screens;
  std::function<void(Screens&)> confirm;
};

}  // namespace screens
}  // namespace voltrix
