#pragma once
// The road editor's screen (`voltrix --editor`): one road of one pack laid out piece by piece
// with the road editor, its goals and reference solution changed field by field, every edit
// undoable, the reference solution run against the edited road, and the road saved back into
// its pack file in the content folder.
//
// The road lives once, as the level screen's road object: the editor changes its pieces,
// accessories and goal fields in place (the reference solution, which the road object does not
// carry, in the editor itself). The content form is refreshed from it only when it is written
// out (a save, a check), so the two never disagree while both are looked at.
#include <filesystem>
#include <string>

#include "presentation/screens/screen.h"

namespace voltrix {
class CamMoveToFit;
struct GameContent;
namespace screens {

/// What the editor opens on.
struct EditorStart {
  /// The pack (object name, shown name or number from 0) and the road in it (name or number
  /// from 0); empty for the first. A road name the pack lacks is a new road, added at its end.
  std::string pack;
  std::string road;
  /// The content folder the road is saved into.
  std::filesystem::path folder;
};

/// The pack and road `start` names in `content`: `road` is the pack's road count for a new
/// road. The sentence naming what names nothing, or empty.
struct EditorChoice {
  int pack = -1;
  int road = -1;
  bool newRoad = false;
  std::string error;
};
[[nodiscard]] EditorChoice ChooseEditorRoad(const GameContent& content, const EditorStart& start);

class EditorSession;

class EditorScreen final : public Screen {
 public:
  explicit EditorScreen(EditorStart start) : Screen("editor", ""), start(std::move(start)) {}
  void Build(MainSceneBuild& build) override;
  void Show() override;
  /// Esc leaves the editor alone: it is its own window.
  void Back(Screens&) override {}
  /// The editor's state, or null when the start named no road.
  EditorSession* Session() const;

 private:
  EditorStart start;
  Handle<EditorSession> session;
  Handle<CamMoveToFit> framing;
};

/// A key that went down while the editor is the shown screen: the editor's keys (the road
/// editor's, Ctrl+Z, Ctrl+Y, Ctrl+S). False when no editor is shown.
bool EditorKeyDown(const std::string& sdlName, bool ctrl);

}  // namespace screens
}  // namespace voltrix
