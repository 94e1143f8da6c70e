#pragma once
// The player's notice that progress is not being kept: shown once per start of the game, the
// first time the preference store reports that something could not be saved. The game plays on.
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace voltrix {

class Text;

/// Watches the game's store and, the first time in this process that it could not save
/// something, shows `panel` for `shownSeconds` of real time: `message` reads "Progress cannot be
/// saved: <reason>", or, with a `detail` label, "Progress cannot be saved:" over the reason in
/// `detail` (a long file name needs a line of its own). Later problems, and reloads of the main
/// scene, show nothing more.
class SaveProblemNotice final : public Component {
 public:
  VOLTRIX_COMPONENT(SaveProblemNotice)
  /// The notice's panel, hidden until needed, and its text.
  Handle<GameObject> panel;
  Handle<Text> message;
  Handle<Text> detail;
  /// How long the notice stays, seconds of real time (unaffected by fast-forward).
  float shownSeconds = 6.0f;

  void Update() override;
  void VisitFields(FieldVisitor& v) override;

  /// The notice's sentence for a store problem.
  static std::string NoticeText(const std::string& problem);
  /// Forgets that the notice was shown in this process (tests that start the game anew).
  static void ResetShown();

 private:
  float hideAt = -1.0f;
};

}  // namespace voltrix
