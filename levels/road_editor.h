#pragma once
// The road editor: a developer's tool for laying out a road piece by piece inside the running
// game. A cursor walks the placed pieces; the piece and the accessory at the cursor change, pieces
// are appended at the end and deleted, and every change rebuilds the whole road at once. Every
// edit can be undone and redone. The edits change the road's `pieces` and `accessories` in place;
// saving them into the content files is the editor screen's business.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "content/content_loader.h"
#include "content/mechanism_fields.h"
#include "effects/cam_follow.h"
#include "levels/level_catalogue.h"
#include "levels/track_builder.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace voltrix {

/// Lays out one road of one pack, rebuilding it after every edit.
class RoadEditor final : public Component {
 public:
  VOLTRIX_COMPONENT(RoadEditor)

  /// First catalogue index of each piece group, as the group buttons jump to them.
  static constexpr int kNormalPieces = 0;
  static constexpr int kBlankPieces = 8;
  static constexpr int kWalledPieces = 15;
  static constexpr int kObstaclePieces = 29;
  /// Seconds of game time between the editor's start and its first build.
  static constexpr float kStartDelay = 2.0f;

  Handle<TrackBuilder> trackBuilder;
  /// The pack of the road to edit, and the road within it.
  int packToEdit = 0;
  int roadToEdit = 0;
  /// Marker at the current piece, and at the current piece's exit.
  Handle<GameObject> cursor;
  Handle<GameObject> endCursor;
  /// The camera, made to follow `cursor`.
  Handle<CamFollow> camScript;
  /// The road being edited.
  Handle<Road> road;
  /// Index of the current piece.
  int currentEditIndex = 0;
  /// The game's interface, hidden while editing.
  Handle<GameObject> gameUI;
  /// Set in the scene; not used.
  Handle<Scene> thisScene;
  /// Set-up finished; keys and buttons answer only when true.
  bool ready = false;
  /// Whether a key (SDL name: "Return", "Right Shift", "Up", ...) went down this frame; the
  /// window's keyboard by default, a script in tests.
  std::function<bool(std::string_view)> keyWentDown;
  /// The road's reference solution: edited, undone and redone with the road, whose object does
  /// not carry it.
  ReferenceSolutionContent reference;
  /// The catalogue files as edited (the level mechanisms live there), shared by the undo points
  /// until a mechanism edit replaces them; null when no catalogue is edited.
  std::shared_ptr<const MechanismDocuments> documents;

  void Start() override;
  /// The developer keys, once per frame; the first key pressed in the frame acts.
  void Update() override;

  /// Moves the cursor by `dir` pieces; past the end the road grows by piece 0 without accessory.
  void ChangeIndex(int dir);
  /// Steps the current piece through the catalogue, wrapping at both ends.
  void ChangeType(int dir);
  /// Makes the current piece catalogue piece `type`.
  void SetType(int type);
  /// Steps the current accessory through the catalogue and "none" (-1), wrapping.
  void ChangeAccessory(int dir);
  /// Removes the current piece; the cursor moves back one unless it is on the first.
  void DeleteSection();
  /// Puts `endCursor` where the next piece would attach to the current one.
  void ShowEndPos();

  /// Changes the road's goal fields or its reference solution as one edit (undone as one);
  /// the road is rebuilt, as a goal kind may change what is built.
  void EditFields(const std::function<void(Road&, ReferenceSolutionContent&)>& change);

  /// Replaces the catalogue documents as one edit (undone as one). The road is not rebuilt: the
  /// shapes of pieces do not change with their mechanisms' fields.
  void EditDocuments(MechanismDocuments changed);

  /// Goes back to before the last edit (and cursor move that came with it); false if none.
  bool Undo();
  /// Does again the last undone edit; false if none.
  bool Redo();
  bool CanUndo() const { return !undoStack.empty(); }
  bool CanRedo() const { return !redoStack.empty(); }
  /// Edits since the road was loaded or last marked saved.
  bool Modified() const { return modified; }
  /// Counts every edit, undo and redo: what was judged of the road at one count (a test
  /// drive's path) holds only while it stands.
  int Revision() const { return revision; }
  void MarkSaved() { modified = false; }
  /// Catalogue name of the current piece ("" when the road is empty).
  std::string CurrentPieceName() const;

  void VisitFields(FieldVisitor& v) override;

 private:
  struct Snapshot {
    std::vector<int> pieces;
    std::vector<int> accessories;
    int levelGoal = 0;
    float goalTime = 0.0f;
    float goalCommands = 0.0f;
    int forceVehicleType = -1;
    int challengeTimerExtension = 0;
    ReferenceSolutionContent reference;
    std::shared_ptr<const MechanismDocuments> documents;
    int index = 0;
  };
  Routine SetUp();
  Snapshot Take() const;
  void Restore(const Snapshot& snapshot);
  // Records the road as it is, before an edit changes it.
  void BeginEdit();
  void Rebuild();
  void PlaceCursor();
  bool Editable() const;
  std::vector<Snapshot> undoStack;
  std::vector<Snapshot> redoStack;
  bool modified = false;
  int revision = 0;
};

}  // namespace voltrix
