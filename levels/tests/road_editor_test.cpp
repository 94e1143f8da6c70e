// The road editor: cursor moves, piece and accessory rings, growing and deleting, the rebuild
// after every edit, and undo and redo.
#include "levels/road_editor.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "levels/tests/temp_store.h"
#include "platform/core/engine.h"
#include "platform/core/headless.h"
#include "platform/mesh/primitives.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"

namespace voltrix {
namespace {

// Drives a road editor over a small hand-built catalogue and checks the road, cursors, placed
// pieces and history after each edit. The fixture creates a track builder with one pack of two
// roads, wires it into the editor, and switches the builder on before the editor. Tests wait until
// the editor is ready, then feed it keys one frame at a time through a replaced key reader.
// Results are read from two sides: the editor's road holds the edited data, while the builder's
// loadedPieces show what was rebuilt from it. Piece, goal, reference and catalogue edits share one
// undo history.
constexpr int kPieceKinds = 4;
// An accessory slot holds -1 for none or an index from 0 to 2, so its ring has four stops, while
// the piece ring runs from 0 to 3 with no empty stop.
constexpr int kAccessoryKinds = 3;

class RoadEditorTest : public ::testing::Test {
 protected:
  RoadEditorTest() {
    Physics::Install(engine);
    Physics::SetAutoSimulation(false);
    SceneManager::Register("Editor", [](Scene&) {});
    SceneManager::LoadMain("Editor");
    builder = MakeBuilder();
    GameObject* editorObject = GameObject::Create("RoadEditor");
    // The object stays inactive while its fields are filled in, so the component does not start
    // with a missing builder or cursor.
    editorObject->SetActive(false);
    editor = editorObject->AddComponent<RoadEditor>();
    editor->trackBuilder = builder;
    editor->packToEdit = 0;
    // Indices count from zero, so this picks the second road, "R1".
    editor->roadToEdit = 1;
    editor->cursor = GameObject::Create("Cursor");
    editor->endCursor = GameObject::Create("EndCursor");
    editor->cursor->SetActive(false);
    editor->endCursor->SetActive(false);
    editor->gameUI = GameObject::Create("GameUI");
    // Reads the pressed set afresh on each query, so Press only has to change the set. The view is
    // copied into a string because the set is keyed by std::string.
    editor->keyWentDown = [this](std::string_view key) { return pressed.count(std::string(key)) > 0; };
    builder->gameObject().SetActive(true);
    editorObject->SetActive(true);
  }

  // Piece kind k is a straight box of length 10 + k that climbs k units; accessories are markers.
  TrackBuilder* MakeBuilder() {
    GameObject* o = GameObject::Create("TrackBuilder");
    o->SetActive(false);
    TrackBuilder* b = o->AddComponent<TrackBuilder>();
    b->simpleLoad = true;
    for (int k = 0; k < kPieceKinds; ++k) {
      GameObject* pieceObject = GameObject::Create("Piece" + std::to_string(k));
      pieceObject->tag = "RoadTile";
      pieceObject->AddComponent<MeshFilter>(std::make_shared<const Mesh>(BoxMesh({4, 1, 10})));
      pieceObject->AddComponent<MeshRenderer>(std::vector<MaterialPtr>{Material::Create("lit")});
      TrackPiece* piece = pieceObject->AddComponent<TrackPiece>();
      // The mesh is the same for each kind; what differs is where the next piece attaches. Kind 2,
      // for example, ends at (0, 2, 12).
      piece->connectEnd = {0, static_cast<float>(k), 10.0f + static_cast<float>(k)};
      pieceObject->SetActive(false);
      b->trackPieces.push_back(piece);
    }
    for (int a = 0; a < kAccessoryKinds; ++a) {
      GameObject* accessory = GameObject::Create("Accessory" + std::to_string(a));
      accessory->SetActive(false);
      b->accessories.push_back(accessory);
    }
    GameObject* parentBase = GameObject::Create("Track");
    parentBase->AddComponent<MeshFilter>();
    parentBase->SetActive(false);
    b->trackParentBase = parentBase;
    GameObject* packObject = GameObject::Create("Pack0");
    LevelPack* pack = packObject->AddComponent<LevelPack>();
    for (int r = 0; r < 2; ++r) {
      Road* road = GameObject::Create("Road", &packObject->transform())->AddComponent<Road>();
      road->name = "R" + std::to_string(r);
      // Both roads start without accessories, which leaves it to the editor to supply one slot per
      // piece.
      road->pieces = {0, 1, 2};
      pack->levels.push_back(road);
    }
    b->levelPacks.push_back(pack);
    b->goalTypes = {LevelGoal{"Wheel", 1.0f, "Bring the car to the finish"}};
    b->floor = GameObject::Create("Floor");
    return b;
  }

  void WaitUntilReady() {
    ASSERT_TRUE(driver.RunUntil([&] { return editor->ready; }, 200));
  }
  // One frame in which exactly the given keys went down.
  void Press(std::set<std::string> keys) {
    // The set is emptied after the frame, so a key never carries over into the next press or wait.
    // Several keys in one set count as going down together.
    pressed = std::move(keys);
    driver.RunFrames(1);
    pressed.clear();
  }
  std::vector<int> Pieces() const { return editor->road->pieces; }
  std::vector<int> Accessories() const { return editor->road->accessories; }
  glm::vec3 PlacedPosition(int index) const {
    // at() throws on an index with no placed piece, so a road that was not rebuilt fails the test
    // instead of reading past the end.
    return builder->loadedPieces.at(static_cast<std::size_t>(index))->transform().Position();
  }
  glm::vec3 CursorPosition() const { return editor->cursor->transform().Position(); }

  TempStore store;
  Engine engine;
  // Declared after the engine because it is constructed from it.
  HeadlessDriver driver{engine, 50.0f};
  TrackBuilder* builder = nullptr;
  RoadEditor* editor = nullptr;
  std::set<std::string> pressed;
};

TEST_F(RoadEditorTest, StartsAfterTwoSecondsOnTheChosenRoadWithAnAccessoryPerPiece) {
  driver.RunSeconds(1.5f);
  EXPECT_FALSE(editor->ready);
  Press({"Return"});  // keys before set-up do nothing
  WaitUntilReady();
  EXPECT_EQ(editor->road->name, "R1");
  EXPECT_EQ(Pieces(), (std::vector<int>{0, 1, 2}));
  // The road came with an empty accessory list, so these three entries were filled in during
  // set-up. That padding is not an edit: Modified is still false below.
  EXPECT_EQ(Accessories(), (std::vector<int>{-1, -1, -1}));
  EXPECT_FALSE(editor->gameUI->ActiveSelf());
  EXPECT_TRUE(editor->cursor->ActiveSelf());
  EXPECT_EQ(builder->loadedPieces.size(), 3u);
  EXPECT_EQ(editor->currentEditIndex, 0);
  EXPECT_FALSE(editor->Modified());
}

TEST_F(RoadEditorTest, ReturnOnTheLastPieceGrowsTheRoadAndMovesTheCursorOntoIt) {
  WaitUntilReady();
  // The road has indices 0 to 2, so two presses only walk the cursor to the last piece. The third
  // has nowhere to go and appends a piece of kind 0 with accessory -1.
  Press({"Return"});
  Press({"Return"});
  EXPECT_EQ(editor->currentEditIndex, 2);
  EXPECT_EQ(Pieces().size(), 3u) << "moving over existing pieces adds none";
  Press({"Return"});
  EXPECT_EQ(Pieces(), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(Accessories(), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(editor->currentEditIndex, 3);
  ASSERT_EQ(builder->loadedPieces.size(), 4u) << "the road is rebuilt at once";
  EXPECT_NEAR(glm::distance(CursorPosition(), PlacedPosition(3)), 0.0f, 1e-4f);
  EXPECT_TRUE(editor->Modified());
}

TEST_F(RoadEditorTest, RightShiftOnTheFirstPieceKeepsTheCursorThere) {
  WaitUntilReady();
  Press({"Right Shift"});
  // Index 0 is the lower limit: the cursor does not move to -1, and the road stays as it was.
  EXPECT_EQ(editor->currentEditIndex, 0);
  EXPECT_EQ(Pieces().size(), 3u);
  EXPECT_NEAR(glm::distance(CursorPosition(), PlacedPosition(0)), 0.0f, 1e-4f);
}

TEST_F(RoadEditorTest, PieceAndAccessoryRingsWrapAtBothEnds) {
  WaitUntilReady();
  struct Step {
    const char* key;
    int piece;
    int accessory;
  };
  // Piece 0: down wraps to the last kind, up wraps back to 0; accessory -1: left wraps to the
  // last accessory, right from the last gives -1 again.
  const Step steps[] = {{"Down", kPieceKinds - 1, -1}, {"Up", 0, -1},
                        {"Up", 1, -1},                  {"Left", 1, kAccessoryKinds - 1},
                        {"Right", 1, -1},               {"Right", 1, 0}};
  // Each step starts from the state the previous one left. The piece goes 0, 3, 0, 1 and then
  // rests, while the accessory goes -1, 2, -1, 0, so each key is also shown to leave the other
  // ring alone.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    Press({step.key});
    EXPECT_EQ(Pieces()[0], step.piece);
    EXPECT_EQ(Accessories()[0], step.accessory);
  }
}

TEST_F(RoadEditorTest, TheFirstKeyOfTheOrderActsAlone) {
  WaitUntilReady();
  // Return wins over Up and X: the cursor moves from 0 to 1 and nothing is edited.
  Press({"X", "Up", "Return"});
  EXPECT_EQ(editor->currentEditIndex, 1);
  EXPECT_EQ(Pieces(), (std::vector<int>{0, 1, 2}));
  // Left wins over X: piece 1 survives, and its accessory wraps from -1 to 2.
  Press({"X", "Left"});
  EXPECT_EQ(Pieces(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Accessories()[1], kAccessoryKinds - 1);
}

TEST_F(RoadEditorTest, DeletingTheFirstPieceKeepsTheCursorAtTheStart) {
  WaitUntilReady();
  Press({"X"});
  // Removing index 0 moves the later pieces down, so the cursor stays at 0 and now stands on the
  // former second piece.
  EXPECT_EQ(Pieces(), (std::vector<int>{1, 2}));
  EXPECT_EQ(editor->currentEditIndex, 0);
  // The cursor goes to index 1, the last of {1, 2}, so the next X removes kind 2 and the cursor
  // falls back to 0.
  Press({"Return"});
  Press({"X"});
  EXPECT_EQ(Pieces(), (std::vector<int>{1}));
  EXPECT_EQ(editor->currentEditIndex, 0) << "deleting a later piece steps back one";
  EXPECT_EQ(builder->loadedPieces.size(), 1u);
}

TEST_F(RoadEditorTest, TheEndCursorMarksWhereTheNextPieceAttaches) {
  WaitUntilReady();
  Press({"Return"});  // onto piece kind 1: length 11, climbing 1
  const glm::vec3 end = editor->endCursor->transform().Position();
  // loadedPieces is indexed by place in the road and trackPieces by kind; both are 1 here because
  // the road is {0, 1, 2}. The local end (0, 1, 11) is taken through the placed piece's transform
  // to give a world position.
  const glm::vec3 expected =
      builder->loadedPieces[1]->transform().TransformPoint(builder->trackPieces[1]->connectEnd);
  EXPECT_NEAR(glm::distance(end, expected), 0.0f, 1e-4f);
  // The next placed piece starts there (these pieces attach with no start offset).
  EXPECT_NEAR(glm::distance(end, PlacedPosition(2)), 0.0f, 1e-3f);
}

TEST_F(RoadEditorTest, UndoAndRedoWalkEveryEditBackAndForth) {
  WaitUntilReady();
  // With nothing in the history, Undo returns false instead of failing.
  EXPECT_FALSE(editor->Undo());
  Press({"Up"});                 // {1,1,2}
  Press({"Return"});             // cursor to 1, no edit
  Press({"Right"});              // accessory 0 on piece 1
  Press({"X"});                  // {1,2}
  EXPECT_EQ(Pieces(), (std::vector<int>{1, 2}));
  ASSERT_TRUE(editor->Undo());
  EXPECT_EQ(Pieces(), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(Accessories(), (std::vector<int>{-1, 0, -1}));
  // The deletion had moved the cursor to 0; undoing it also brings back the cursor position from
  // before.
  EXPECT_EQ(editor->currentEditIndex, 1);
  EXPECT_EQ(builder->loadedPieces.size(), 3u) << "an undo rebuilds the road";
  // Three edits were made, so these two undos reach the start. The Return press between them took
  // no step of its own, since moving the cursor is not an edit.
  ASSERT_TRUE(editor->Undo());
  ASSERT_TRUE(editor->Undo());
  EXPECT_EQ(Pieces(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Accessories(), (std::vector<int>{-1, -1, -1}));
  EXPECT_FALSE(editor->CanUndo());
  // Redoes the piece change and the accessory, leaving the deletion as the one step still to redo.
  // The new edit below discards it.
  ASSERT_TRUE(editor->Redo());
  ASSERT_TRUE(editor->Redo());
  EXPECT_EQ(Accessories(), (std::vector<int>{-1, 0, -1}));
  // A new edit forgets what could have been redone.
  Press({"Down"});
  EXPECT_FALSE(editor->CanRedo());
  EXPECT_FALSE(editor->Redo());
  // Down acted on index 1, turning kind 1 into 0, so the cursor was back on that piece after the
  // redos.
  EXPECT_EQ(Pieces(), (std::vector<int>{1, 0, 2}));
}

TEST_F(RoadEditorTest, GroupButtonsSetTheKindAndRefuseOneTheCatalogueLacks) {
  WaitUntilReady();
  editor->SetType(3);
  EXPECT_EQ(Pieces()[0], 3);
  editor->SetType(RoadEditor::kObstaclePieces);  // this small catalogue has no obstacle group
  // A refused kind leaves the piece as it was; it is neither clamped nor wrapped into range.
  EXPECT_EQ(Pieces()[0], 3);
  EXPECT_EQ(editor->CurrentPieceName(), "Piece3");
}

TEST_F(RoadEditorTest, GoalFieldsAndTheReferenceUndoWithThePieces) {
  WaitUntilReady();
  // Set directly rather than through an edit, so it is the starting value that undo must return to
  // and adds no step itself.
  editor->reference.program = "0,1,2,0:";
  Press({"Up"});
  // Changes made to the road and the reference inside one callback form a single undo step, so one
  // Undo below reverts all five fields.
  editor->EditFields([](Road& road, ReferenceSolutionContent& reference) {
    road.goalTime = 9.5f;
    road.levelGoal = 1;
    road.forceVehicleType = 2;
    reference.program = "0,1,3,0:";
    reference.vehicleIndex = 4;
  });
  EXPECT_EQ(editor->road->goalTime, 9.5f);
  ASSERT_TRUE(editor->Undo());
  EXPECT_EQ(editor->road->goalTime, 0.0f);
  EXPECT_EQ(editor->road->levelGoal, 0);
  EXPECT_EQ(editor->road->forceVehicleType, -1);
  EXPECT_EQ(editor->reference.program, "0,1,2,0:");
  EXPECT_EQ(editor->reference.vehicleIndex, 0);
  EXPECT_EQ(Pieces(), (std::vector<int>{1, 1, 2})) << "the piece edit before stays";
  ASSERT_TRUE(editor->Redo());
  EXPECT_EQ(editor->road->levelGoal, 1);
  EXPECT_EQ(editor->reference.program, "0,1,3,0:");
  EXPECT_EQ(editor->reference.vehicleIndex, 4);
}

TEST_F(RoadEditorTest, CatalogueEditsUndoAndRedoInLineWithRoadEdits) {
  WaitUntilReady();
  MechanismDocuments before;
  // Builds an object whose "pieces" member is an array holding one object named "Lift"; the edit
  // below then adds a speed to that entry.
  before.pieces = {{"pieces", nlohmann::ordered_json::array({{{"name", "Lift"}}})}};
  editor->documents = std::make_shared<const MechanismDocuments>(before);
  Press({"Up"});
  MechanismDocuments after = before;
  after.pieces["pieces"][0]["speed"] = 3;
  // The history now alternates: a piece edit giving {1,1,2}, this catalogue edit, then a piece
  // edit giving {2,1,2}. Each undo must revert only its own kind of change and leave the other
  // side alone.
  editor->EditDocuments(after);
  Press({"Up"});
  ASSERT_TRUE(editor->Undo());
  EXPECT_TRUE(*editor->documents == after) << "undoing the piece edit keeps the catalogue edit";
  EXPECT_EQ(Pieces(), (std::vector<int>{1, 1, 2}));
  ASSERT_TRUE(editor->Undo());
  EXPECT_TRUE(*editor->documents == before);
  EXPECT_EQ(Pieces(), (std::vector<int>{1, 1, 2})) << "undoing the catalogue edit keeps the road";
  // Steps forward over the catalogue edit only; the last piece edit is still waiting to be redone.
  ASSERT_TRUE(editor->Redo());
  EXPECT_TRUE(*editor->documents == after);
  EXPECT_TRUE(editor->Modified());
}

}  // namespace
}  // namespace voltrix
