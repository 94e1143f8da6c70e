/*
 * Edits a road's lists in place and shows the result by rebuilding the road in the scene. SetUp
 * picks the road after a delay and sets `ready`, and until then the edit methods do nothing. An
 * edit first checks Editable(), then calls BeginEdit() to record the old state, then changes the
 * data. Edits to the road itself end with a rebuild, after which the markers are placed from the
 * builder's fresh `loadedPieces`. Undo and Redo pass whole snapshots between two stacks.
 */
#include "levels/road_editor.h"

#include <algorithm>

#include "platform/core/fields.h"
#include "platform/util/log.h"

namespace voltrix {

namespace {

// `value + dir` on the ring first..last (inclusive), wrapping at both ends.
int Wrapped(int value, int dir, int first, int last) {
  // For -1..4 the span is 6: stepping -1 down by one gives (0 - 1) % 6 = -1, which is raised to 5
  // and returned as 4. The raise is needed because the remainder of a negative number is negative
  // in C++.
  const int span = last - first + 1;
  // An empty piece catalogue arrives as 0..-1, a span of 0, which must not reach the remainder.
  if (span <= 0) return value;
  int stepped = (value - first + dir) % span;
  if (stepped < 0) stepped += span;
  return first + stepped;
}

}  // namespace

void RoadEditor::Start() { StartRoutine(SetUp()); }

Routine RoadEditor::SetUp() {
  co_await WaitSeconds(kStartDelay);
  if (CamFollow* cam = camScript.Get()) {
    cam->target = cursor;
    cam->followCam = true;
  }
  if (GameObject* ui = gameUI.Get()) ui->SetActive(false);
  TrackBuilder* builder = trackBuilder.Get();
  // Leaving here, or below when no road is found, keeps `ready` false, so keys and edit methods
  // stay without effect.
  if (!builder) {
    Log::Warning("Road editor has no track builder: nothing to edit");
    co_return;
  }
  builder->selectedRoad = roadToEdit;
  builder->selectedPack = packToEdit;
  road = nullptr;
  if (packToEdit >= 0 && packToEdit < static_cast<int>(builder->levelPacks.size())) {
    if (const LevelPack* pack = builder->levelPacks[static_cast<std::size_t>(packToEdit)].Get()) {
      if (roadToEdit >= 0 && roadToEdit < static_cast<int>(pack->levels.size())) {
        road = pack->levels[static_cast<std::size_t>(roadToEdit)];
      }
    }
  }
  if (!road) {
    Log::Warning("Road editor: pack " + std::to_string(packToEdit) + " has no road " +
                 std::to_string(roadToEdit));
    co_return;
  }
  if (GameObject* c = cursor.Get()) c->SetActive(true);
  if (GameObject* c = endCursor.Get()) c->SetActive(true);
  builder->simpleLoad = true;
  Road* edited = road.Get();
  // The two lists are indexed together, so when their lengths differ every accessory is reset to
  // none (-1). This comes before the first undo point and cannot be undone.
  if (edited->accessories.size() != edited->pieces.size()) {
    edited->accessories.assign(edited->pieces.size(), -1);
  }
  Rebuild();
  currentEditIndex = 0;
  PlaceCursor();
  ShowEndPos();
  ready = true;
}

void RoadEditor::Update() {
  // Calling an empty std::function throws, so an unset `keyWentDown` ends the update here.
  if (!ready || !keyWentDown) return;
  // One key acts per frame, the first of this order that went down.
  if (keyWentDown("Return")) {
    ChangeIndex(1);
  } else if (keyWentDown("Right Shift")) {
    ChangeIndex(-1);
  } else if (keyWentDown("Up")) {
    ChangeType(1);
  } else if (keyWentDown("Down")) {
    ChangeType(-1);
  } else if (keyWentDown("Left")) {
    ChangeAccessory(-1);
  } else if (keyWentDown("Right")) {
    ChangeAccessory(1);
  } else if (keyWentDown("X")) {
    DeleteSection();
  }
}

bool RoadEditor::Editable() const { return ready && road.Get() && trackBuilder.Get(); }

// The braces fill Snapshot by position, so this order must match its declaration. The road is
// dereferenced unchecked; callers test Editable() first. `documents` is copied as a shared
// pointer, not as a whole catalogue.
RoadEditor::Snapshot RoadEditor::Take() const {
  const Road* r = road.Get();
  return {r->pieces,           r->accessories,      r->levelGoal,
          r->goalTime,         r->goalCommands,     r->forceVehicleType,
          r->challengeTimerExtension, reference,    documents,
          currentEditIndex};
}

// Leaves the stacks, `modified` and `revision` to Undo and Redo.
void RoadEditor::Restore(const Snapshot& snapshot) {
  Road* r = road.Get();
  r->pieces = snapshot.pieces;
  r->accessories = snapshot.accessories;
  r->levelGoal = snapshot.levelGoal;
  r->goalTime = snapshot.goalTime;
  r->goalCommands = snapshot.goalCommands;
  r->forceVehicleType = snapshot.forceVehicleType;
  r->challengeTimerExtension = snapshot.challengeTimerExtension;
  reference = snapshot.reference;
  documents = snapshot.documents;
  currentEditIndex = snapshot.index;
  Rebuild();
  PlaceCursor();
  ShowEndPos();
}

// Call it after the checks and before the change: it records an undo point even if the value ends
// up the same. The redo states are dropped because they followed from a road that is now about to
// differ.
void RoadEditor::BeginEdit() {
  undoStack.push_back(Take());
  redoStack.clear();
  modified = true;
  ++revision;
}

void RoadEditor::ChangeIndex(int dir) {
  if (!Editable()) return;
  Road* r = road.Get();
  // With five pieces, index 4 and `dir` 3, this is 7; one piece is appended and the clamp below
  // gives index 5. On an empty road a step of 1 appends piece 0 and the clamp gives index 0.
  const int wanted = currentEditIndex + dir;
  if (wanted < 0) {
    // Stopping at the first piece, like any move within the road, is not an edit and leaves no
    // undo point.
    currentEditIndex = 0;
  } else if (wanted >= static_cast<int>(r->pieces.size())) {
    BeginEdit();
    currentEditIndex = wanted;
    r->pieces.push_back(0);
    r->accessories.push_back(-1);
    // The undo point keeps the cursor where the edit began.
  } else {
    currentEditIndex = wanted;
  }
  // A move of several pieces past the end still grows the road by one.
  currentEditIndex = std::min(currentEditIndex, static_cast<int>(r->pieces.size()) - 1);
  Rebuild();
  PlaceCursor();
  ShowEndPos();
}

void RoadEditor::ChangeType(int dir) {
  if (!Editable() || road->pieces.empty()) return;
  const int last = static_cast<int>(trackBuilder->trackPieces.size()) - 1;
  BeginEdit();
  int& piece = road->pieces[static_cast<std::size_t>(currentEditIndex)];
  piece = Wrapped(piece, dir, 0, last);
  Rebuild();
  ShowEndPos();
}

void RoadEditor::SetType(int type) {
  if (!Editable() || road->pieces.empty()) return;
  // Refused before BeginEdit, so a bad number leaves the undo history and the revision as they
  // were.
  if (type < 0 || type >= static_cast<int>(trackBuilder->trackPieces.size())) {
    Log::Warning("Road editor: the catalogue has no piece " + std::to_string(type));
    return;
  }
  BeginEdit();
  road->pieces[static_cast<std::size_t>(currentEditIndex)] = type;
  Rebuild();
  ShowEndPos();
}

void RoadEditor::ChangeAccessory(int dir) {
  if (!Editable() || road->accessories.empty()) return;
  // The ring includes -1 for none. With three accessories it is -1..2, so a step up from 2 gives
  // -1; with an empty catalogue the value stays -1.
  const int last = static_cast<int>(trackBuilder->accessories.size()) - 1;
  BeginEdit();
  int& accessory = road->accessories[static_cast<std::size_t>(currentEditIndex)];
  accessory = Wrapped(accessory, dir, -1, last);
  Rebuild();
  ShowEndPos();
}

void RoadEditor::DeleteSection() {
  if (!Editable() || road->pieces.empty()) return;
  BeginEdit();
  Road* r = road.Get();
  r->pieces.erase(r->pieces.begin() + currentEditIndex);
  // The same slot goes from both lists, so later pieces keep their own accessories.
  if (currentEditIndex < static_cast<int>(r->accessories.size())) {
    r->accessories.erase(r->accessories.begin() + currentEditIndex);
  }
  if (currentEditIndex > 0) --currentEditIndex;
  Rebuild();
  PlaceCursor();
  ShowEndPos();
}

// `change` works on the live road. Undo brings back only the fields held in Snapshot, so a change
// to some other field of the road would outlast it.
void RoadEditor::EditFields(const std::function<void(Road&, ReferenceSolutionContent&)>& change) {
  if (!Editable()) return;
  BeginEdit();
  change(*road.Get(), reference);
  Rebuild();
  PlaceCursor();
  ShowEndPos();
}

void RoadEditor::EditDocuments(MechanismDocuments changed) {
  if (!Editable()) return;
  BeginEdit();
  // A new object is made instead of writing into the old one, which the undo points may still
  // share.
  documents = std::make_shared<const MechanismDocuments>(std::move(changed));
}

bool RoadEditor::Undo() {
  if (!Editable() || undoStack.empty()) return false;
  // The present state must be saved for Redo before Restore overwrites it.
  redoStack.push_back(Take());
  Snapshot snapshot = std::move(undoStack.back());
  undoStack.pop_back();
  Restore(snapshot);
  modified = true;
  ++revision;
  return true;
}

bool RoadEditor::Redo() {
  if (!Editable() || redoStack.empty()) return false;
  undoStack.push_back(Take());
  Snapshot snapshot = std::move(redoStack.back());
  redoStack.pop_back();
  Restore(snapshot);
  modified = true;
  ++revision;
  return true;
}

void RoadEditor::Rebuild() {
  TrackBuilder* builder = trackBuilder.Get();
  if (!builder) return;
  builder->BuildRoad(gameObject().GetScene(), false);
}

void RoadEditor::PlaceCursor() {
  GameObject* marker = cursor.Get();
  TrackBuilder* builder = trackBuilder.Get();
  if (!marker || !builder) return;
  const auto index = static_cast<std::size_t>(currentEditIndex);
  // On an empty road index 0 is already out of range, and the marker stays where it was.
  if (index >= builder->loadedPieces.size()) return;
  if (GameObject* placed = builder->loadedPieces[index].Get()) {
    marker->transform().SetPositionAndRotation(placed->transform().Position(),
                                               placed->transform().Rotation());
  }
}

void RoadEditor::ShowEndPos() {
  GameObject* marker = endCursor.Get();
  TrackBuilder* builder = trackBuilder.Get();
  const Road* r = road.Get();
  if (!marker || !builder || !r) return;
  const auto index = static_cast<std::size_t>(currentEditIndex);
  if (index >= builder->loadedPieces.size() || index >= r->pieces.size()) return;
  GameObject* placed = builder->loadedPieces[index].Get();
  // A negative piece number becomes a huge unsigned value here, so the one upper bound check below
  // rejects it too.
  const auto kind = static_cast<std::size_t>(r->pieces[index]);
  if (!placed || kind >= builder->trackPieces.size() || !builder->trackPieces[kind]) return;
  // `connectEnd` is in the piece's own space; the placed copy's transform carries it into the
  // world.
  marker->transform().SetPosition(
      placed->transform().TransformPoint(builder->trackPieces[kind]->connectEnd));
}

std::string RoadEditor::CurrentPieceName() const {
  const Road* r = road.Get();
  const TrackBuilder* builder = trackBuilder.Get();
  if (!r || !builder) return "";
  const auto index = static_cast<std::size_t>(currentEditIndex);
  if (index >= r->pieces.size()) return "";
  const auto kind = static_cast<std::size_t>(r->pieces[index]);
  if (kind >= builder->trackPieces.size() || !builder->trackPieces[kind]) return "";
  return builder->trackPieces[kind]->gameObject().name;
}

// The undo history, `reference`, `documents` and `keyWentDown` are not among the visited fields.
void RoadEditor::VisitFields(FieldVisitor& v) {
  Field(v, "trackBuilder", trackBuilder);
  Field(v, "packToEdit", packToEdit);
  Field(v, "roadToEdit", roadToEdit);
  Field(v, "cursor", cursor);
  Field(v, "endCursor", endCursor);
  Field(v, "camScript", camScript);
  Field(v, "road", road);
  Field(v, "currentEditIndex", currentEditIndex);
  Field(v, "gameUI", gameUI);
  Field(v, "thisScene", thisScene);
  Field(v, "ready", ready);
}

}  // namespace voltrix
