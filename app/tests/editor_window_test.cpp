// The road editor in its window, driven by scripts as a designer drives it: a piece added, taken
// back and put again, saved into a copy of the content, and the saved road read, listed and
// drawn by the tools; a road saved unchanged reads as it did.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "content/content_loader.h"
#include "content/mechanism_fields.h"
#include "levels/typed_program.h"
#include "platform/render/image.h"
#include "platform/render/window.h"

namespace voltrix::test {
namespace {

// Runs the game's road editor on a private copy of the content and checks what its scripts leave
// behind. A test writes lines of "frame event" and hands them to Edit; Shown then reads single
// widgets out of the dumps the script asked for. Saved work is read back through LoadGameContent
// or the voltrix-sim program and compared with the content as it was before. The search helpers
// derive roads, cursor steps and row names from the content itself. Frame numbers rise through
// each script, so a dump shows the state left by the events before it.
const std::string game = VOLTRIX_GAME_PATH;
const std::string sim = VOLTRIX_SIM_PATH;

// Fixture that gives each test its own content folder. The tests save into it, so a shared folder
// would let one test's edits change the starting point of the next.
class EditorWindow : public OutsideRun {
 protected:
  void SetUp() override {
    // The base goes first because the copy below is placed under its folder.
    OutsideRun::SetUp();
    content = folder / "content";
    // The copy has to be recursive: the pack files lie in a subfolder, and a plain copy would take
    // just the files at the top.
    std::filesystem::copy(VOLTRIX_CONTENT_SOURCE, content, std::filesystem::copy_options::recursive);
  }

  // Runs the editor on pack 0, road 1 (or the given ones) with the script's lines.
  Outcome Edit(const std::string& script, const std::string& road = "1", const std::string& pack = "0") {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the game is started to read it.
    std::ofstream(Path("editor.script")) << script;
    return Run(game, {"--editor", "--pack", pack, "--road", road, "--content", content.string(), "--script",
                      Path("editor.script"), "--fps", "30", "--width", "1280", "--height", "720", "--prefs",
                      Path("prefs.json")});
  }

  // The named widget's text in a dump; fails the test when the dump lacks it.
  static std::string Shown(const std::string& dumpFile, const std::string& widget) {
    const nlohmann::json dump = nlohmann::json::parse(ReadAll(dumpFile));
    EXPECT_EQ(dump.at("screen"), "editor");
    // The first widget of that name wins. The " [off]" ending is added here and is not part of the
    // widget's text: "Redo [off]" means a widget that says "Redo" and cannot be used. Plain labels
    // get it too, which is why captions and status lines are expected with it below.
    for (const auto& w : dump.at("widgets"))
      if (w.at("name") == widget) return w.at("text").get<std::string>() + (w.at("interactable").get<bool>() ? "" : " [off]");
    // This marks the test failed without stopping it, so the caller goes on with an empty text and
    // its own comparison may fail as well.
    ADD_FAILURE() << widget << " is not shown in " << dumpFile;
    return {};
  }

  std::filesystem::path content;
};

// Takes one added piece through undo, redo and save, with a dump after each step, then reads the
// saved road back with the loader, the list command and the render command.
TEST_F(EditorWindow, PieceAddedUndoneRedoneAndSavedLoadsListsAndRenders) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  const RoadContent original = before.content->packs[0].roads[1];
  const int length = static_cast<int>(original.pieces.size());

  // Return walks the cursor to the last piece; one more adds a piece after it.
  std::string script;
  long frame = 120;
  // One key press for each piece: all but the last move the cursor, and the last one adds. With 5
  // pieces the keys fall on frames 120, 122, 124, 126 and 128; the fifth adds piece 6, and the
  // dump follows at frame 130.
  for (int i = 0; i < length; ++i, frame += 2) script += std::to_string(frame) + " key Return\n";
  script += std::to_string(frame) + " dump " + Path("added.json") + "\n";
  script += std::to_string(frame + 2) + " press undoButton\n";
  script += std::to_string(frame + 3) + " dump " + Path("undone.json") + "\n";
  script += std::to_string(frame + 4) + " press redoButton\n";
  script += std::to_string(frame + 5) + " dump " + Path("redone.json") + "\n";
  script += std::to_string(frame + 6) + " press saveButton\n";
  script += std::to_string(frame + 7) + " dump " + Path("saved.json") + "\n";
  const Outcome o = Edit(script);
  ASSERT_EQ(o.exitCode, 0) << o.err;

  // The label starts with position and total. A road of 5 pieces gives "6/6  " after the adding
  // and "5/5  " after the undo. The rfind calls with position 0 test for a prefix, so the piece's
  // name behind it is left open.
  const std::string grown = std::to_string(length + 1) + "/" + std::to_string(length + 1) + "  ";
  EXPECT_EQ(Shown(Path("added.json"), "PieceName").rfind(grown, 0), 0u) << Shown(Path("added.json"), "PieceName");
  EXPECT_EQ(Shown(Path("added.json"), "redoButton"), "Redo [off]");
  const std::string back = std::to_string(length) + "/" + std::to_string(length) + "  ";
  EXPECT_EQ(Shown(Path("undone.json"), "PieceName").rfind(back, 0), 0u) << Shown(Path("undone.json"), "PieceName");
  EXPECT_EQ(Shown(Path("undone.json"), "redoButton"), "Redo");
  EXPECT_EQ(Shown(Path("redone.json"), "PieceName").rfind(grown, 0), 0u);
  EXPECT_NE(Shown(Path("saved.json"), "EditorStatus").find("Saved"), std::string::npos);
  EXPECT_NE(Shown(Path("saved.json"), "saveButton").find("Save"), std::string::npos);

  const GameContentRead after = LoadGameContent(content);
  ASSERT_TRUE(after.content) << after.error;
  const RoadContent& saved = after.content->packs[0].roads[1];
  // The expected road is the old one with catalogue piece 0 at its end. The accessory list must
  // grow along with it, with -1 in the new slot, while the time goal and the reference stay as
  // they were.
  std::vector<int> expected = original.pieces;
  expected.push_back(0);
  EXPECT_EQ(saved.pieces, expected);
  ASSERT_EQ(saved.accessories.size(), expected.size());
  EXPECT_EQ(saved.accessories.back(), -1);
  EXPECT_EQ(saved.goalTime, original.goalTime);
  EXPECT_TRUE(saved.reference == original.reference);
  EXPECT_TRUE(after.content->packs[1] == before.content->packs[1]) << "only the edited pack is written";

  // The saved copy is passed to the other program through --content, so the road must also be
  // readable outside the editor that wrote it.
  const Outcome listed = Run(sim, {"list", "--content", content.string()});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find(original.name), std::string::npos) << listed.out;
  const Outcome drawn = Run(sim, {"render", Path("saved.png"), "--content", content.string(), "--pack", "0",
                                  "--road", "1", "--width", "480", "--height", "270"});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  Image picture;
  ASSERT_TRUE(ReadPngFile(Path("saved.png"), picture).Ok());
  EXPECT_EQ(picture.width, 480);
}

// Runs the editor twice on the same copy. The first run saves without an edit and must leave the
// packs equal, which keeps the content loaded at the start valid as the measure for the second
// run. The second run names a road the pack does not have, and saving appends it.
TEST_F(EditorWindow, RoadSavedUnchangedReadsAsItDidAndANewRoadJoinsItsPack) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  ASSERT_EQ(Edit("120 press saveButton\n").exitCode, 0);
  {
    const GameContentRead after = LoadGameContent(content);
    ASSERT_TRUE(after.content) << after.error;
    EXPECT_TRUE(after.content->packs == before.content->packs);
  }
  // The road's name takes the place of its number here; the Up key moves the piece under the
  // cursor on to the next one in the catalogue.
  const Outcome added = Edit("120 key Up\n122 press saveButton\n", "Fresh Corner");
  ASSERT_EQ(added.exitCode, 0) << added.err;
  const GameContentRead after = LoadGameContent(content);
  ASSERT_TRUE(after.content) << after.error;
  const std::vector<RoadContent>& roads = after.content->packs[0].roads;
  ASSERT_EQ(roads.size(), before.content->packs[0].roads.size() + 1);
  EXPECT_EQ(roads.back().name, "Fresh Corner");
  // The new road's first piece is expected one catalogue step after the first piece of the pack's
  // road 0. The remainder covers the wrap: in a catalogue of 20 pieces, 4 becomes 5 and 19 becomes
  // 0.
  EXPECT_EQ(roads.back().pieces.front(), (before.content->packs[0].roads[0].pieces.front() + 1) %
                                             static_cast<int>(before.content->pieces.size()));
}

// Checks the same road twice, first with its own time goal and then with one the reference cannot
// meet, and drives it after that. The pack file is compared as text, so even a rewrite with equal
// content would show.
TEST_F(EditorWindow, CheckAndTestDriveRunTheReferenceSolutionOnTheRoadAsEdited) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  // The reference finishes this road in 5.88 s; two steps down put the time goal under that.
  const std::string untouched = ReadAll(content / "packs" / "01_pack1.json");
  // Each dump comes one frame after its button, so a check or a test drive must have its answer on
  // screen by the next frame.
  const Outcome o = Edit("120 press checkButton\n121 dump " + Path("sound.json") +
                         "\n122 press goalTimeDownButton\n124 press goalTimeDownButton\n126 press checkButton\n127 dump " +
                         Path("strict.json") + "\n128 press testDriveButton\n129 dump " + Path("drive.json") + "\n");
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(Shown(Path("sound.json"), "EditorStatus").find("Check passed"), std::string::npos)
      << Shown(Path("sound.json"), "EditorStatus");
  // Two presses bring the goal down to 5.70 s. The reference needs 5.88 s, which is over it, so
  // the time award is lost and the check below reports 2 of 3.
  EXPECT_EQ(Shown(Path("strict.json"), "goalTimeValue"), "5.70 s [off]");
  EXPECT_NE(Shown(Path("strict.json"), "EditorStatus").find("Check FAILED: the reference solution earns 2 of 3"),
            std::string::npos)
      << Shown(Path("strict.json"), "EditorStatus");
  // The drive is judged as a run: it still completes, whatever the goals say.
  EXPECT_EQ(Shown(Path("drive.json"), "EditorStatus"), "Test drive: complete in 5.88s [off]");
  EXPECT_EQ(ReadAll(content / "packs" / "01_pack1.json"), untouched) << "a check saves nothing";
}

// The road of the shipped packs that climbs a lift, with the lift's place on it.
struct LiftRoad {
  // -1 means not found, and the tests assert on pack before they use the rest. Here piece is an
  // index into the catalogue, while at is a position on the road.
  int pack = -1, road = -1, at = -1, piece = -1;
};
// Looks up the catalogue index of the piece named "Lift" first, then searches the roads for that
// index, since roads hold piece numbers and not names.
LiftRoad FindLiftRoad(const GameContent& c) {
  LiftRoad found;
  for (std::size_t i = 0; i < c.pieces.size(); ++i)
    if (c.pieces[i].name == "Lift") found.piece = static_cast<int>(i);
  // Both loops also stop on found.pack, so the first hit ends the whole search and the lowest
  // pack, then the lowest road in it, is the one returned.
  for (std::size_t p = 0; p < c.packs.size() && found.pack < 0; ++p)
    for (std::size_t r = 0; r < c.packs[p].roads.size() && found.pack < 0; ++r) {
      const std::vector<int>& pieces = c.packs[p].roads[r].pieces;
      const auto at = std::find(pieces.begin(), pieces.end(), found.piece);
      if (at != pieces.end()) found = {static_cast<int>(p), static_cast<int>(r), static_cast<int>(at - pieces.begin()), found.piece};
    }
  return found;
}

// Turns a field's caption into its place in the field list, which is also the number in the
// panel's widget names: a field at index 3 is edited through "mechanismField3Value". An unknown
// caption fails the test but still returns 0, so the caller goes on with row 0.
int FieldRow(const std::string& kind, const std::string& caption) {
  const std::vector<MechanismField>& fields = MechanismFields(kind);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Caption() == caption) return static_cast<int>(i);
  ADD_FAILURE() << kind << " has no " << caption;
  return 0;
}

// Changes one number in two ways, by the step button and by typing, with undo and redo between
// them. The speed belongs to the catalogue's lift piece and not to the road, so pieces.json must
// change and the packs must not.
TEST_F(EditorWindow, AMechanismFieldEditedUndoneRedoneAndSavedReadsBackThroughTheLoader) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  const LiftRoad lift = FindLiftRoad(*before.content);
  ASSERT_GE(lift.pack, 0) << "the packs climb a lift somewhere";
  // The flag picks the catalogue: false for a piece, true for an accessory. Entry 0 is the
  // mechanism the panel shows when the cursor arrives on the piece.
  const std::vector<PlacedMechanism> placed = MechanismsOf(*before.content, false, lift.piece);
  ASSERT_FALSE(placed.empty());
  const float speed = placed[0].mechanism.moveSpeed;
  const std::string row = "mechanismField" + std::to_string(FieldRow("elevator", "moveSpeed"));
  const std::string piecesBefore = ReadAll(content / "pieces.json");

  std::string script;
  long frame = 120;
  // As many presses as the lift's position, so the cursor stops on the lift. For position 3 the
  // keys fall on frames 120, 122 and 124, and the first dump on 126.
  for (int i = 0; i < lift.at; ++i, frame += 2) script += std::to_string(frame) + " key Return\n";
  script += std::to_string(frame) + " dump " + Path("lift.json") + "\n";
  script += std::to_string(frame + 1) + " press " + row + "UpButton\n";
  script += std::to_string(frame + 2) + " dump " + Path("stepped.json") + "\n";
  script += std::to_string(frame + 3) + " press undoButton\n";
  script += std::to_string(frame + 4) + " dump " + Path("undone.json") + "\n";
  script += std::to_string(frame + 5) + " press redoButton\n";
  script += std::to_string(frame + 6) + " dump " + Path("redone.json") + "\n";
  // Typing fills in the text and the Return on the next frame confirms it. The dump waits two more
  // frames, as after the cursor keys.
  script += std::to_string(frame + 7) + " type " + row + "Value 6.25\n";
  script += std::to_string(frame + 8) + " key Return\n";
  script += std::to_string(frame + 10) + " dump " + Path("typed.json") + "\n";
  script += std::to_string(frame + 11) + " press saveButton\n";
  script += std::to_string(frame + 12) + " dump " + Path("saved.json") + "\n";
  const Outcome o = Edit(script, std::to_string(lift.road), std::to_string(lift.pack));
  ASSERT_EQ(o.exitCode, 0) << o.err;

  EXPECT_EQ(Shown(Path("lift.json"), "MechanismTitle"), "1/" + std::to_string(placed.size()) + "  Platform [off]");
  EXPECT_EQ(Shown(Path("lift.json"), "MechanismOwner").rfind("elevator of piece \"Lift\", on ", 0), 0u)
      << Shown(Path("lift.json"), "MechanismOwner");
  EXPECT_EQ(Shown(Path("lift.json"), row + "Caption"), "moveSpeed [off]");
  EXPECT_EQ(Shown(Path("lift.json"), row + "Range"), "above 0 [off]");
  const MechanismField& field = MechanismFields("elevator")[static_cast<std::size_t>(FieldRow("elevator", "moveSpeed"))];
  // The expected value is worked out from the field's own step and written by FieldValue, so the
  // test holds for whatever speed the content has and however many digits are shown.
  MechanismContent stepped = placed[0].mechanism;
  stepped.moveSpeed = speed + field.step;
  EXPECT_EQ(Shown(Path("lift.json"), row + "Value"), FieldValue(placed[0].mechanism, field));
  EXPECT_EQ(Shown(Path("stepped.json"), row + "Value"), FieldValue(stepped, field));
  EXPECT_EQ(Shown(Path("undone.json"), row + "Value"), FieldValue(placed[0].mechanism, field));
  EXPECT_EQ(Shown(Path("redone.json"), row + "Value"), FieldValue(stepped, field));
  EXPECT_EQ(Shown(Path("typed.json"), row + "Value"), "6.25");
  EXPECT_NE(Shown(Path("saved.json"), "EditorStatus").find("Saved"), std::string::npos) << Shown(Path("saved.json"), "EditorStatus");

  const GameContentRead after = LoadGameContent(content);
  ASSERT_TRUE(after.content) << after.error;
  const std::vector<PlacedMechanism> read = MechanismsOf(*after.content, false, lift.piece);
  ASSERT_EQ(read.size(), placed.size());
  // 6.25 has an exact binary form, so the typed text must come back as precisely this float and no
  // tolerance is needed.
  EXPECT_EQ(read[0].mechanism.moveSpeed, 6.25f);
  EXPECT_EQ(read[0].mechanism.target, placed[0].mechanism.target);
  EXPECT_TRUE(after.content->packs == before.content->packs) << "a field of the catalogue changes no road";
  EXPECT_TRUE(CheckGameContent(content).empty());
  // The file keeps its own layout: one line differs, the one with the speed.
  std::istringstream a(piecesBefore), b(ReadAll(content / "pieces.json"));
  int differing = 0;
  // Lines are compared in pairs and each unequal pair adds 1. A line put in or taken out would
  // shift those after it and push the count up, so a file written in a new layout does not pass as
  // one change.
  for (std::string x, y; std::getline(a, x) && std::getline(b, y);) differing += x != y;
  EXPECT_EQ(differing, 1);
}

// Types a volume of 1.5 where 1 is the highest allowed. The panel must go back to the old value,
// and the save pressed afterwards must leave pieces.json the same to the letter.
TEST_F(EditorWindow, AValueOutOfItsRangeIsRefusedWithTheLoadersSentenceAndNothingIsSaved) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  const LiftRoad lift = FindLiftRoad(*before.content);
  ASSERT_GE(lift.pack, 0);
  const std::string pieces = ReadAll(content / "pieces.json");
  const std::string volume = "mechanismField" + std::to_string(FieldRow("elevator", "onVolume"));
  std::string script;
  long frame = 120;
  for (int i = 0; i < lift.at; ++i, frame += 2) script += std::to_string(frame) + " key Return\n";
  script += std::to_string(frame) + " type " + volume + "Value 1.5\n";
  script += std::to_string(frame + 1) + " key Return\n";
  script += std::to_string(frame + 3) + " dump " + Path("refused.json") + "\n";
  script += std::to_string(frame + 4) + " press saveButton\n";
  const Outcome o = Edit(script, std::to_string(lift.road), std::to_string(lift.pack));
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const std::string said = Shown(Path("refused.json"), "EditorStatus");
  // The piece's index is known from the search and is part of the expected prefix; the part's
  // index after it is left open.
  EXPECT_EQ(said.rfind("Refused: pieces.json: pieces[" + std::to_string(lift.piece) + "].parts[", 0), 0u) << said;
  EXPECT_NE(said.find("onVolume: must not be above 1"), std::string::npos) << said;
  const MechanismField& field = MechanismFields("elevator")[static_cast<std::size_t>(FieldRow("elevator", "onVolume"))];
  EXPECT_EQ(Shown(Path("refused.json"), volume + "Value"),
            FieldValue(MechanismsOf(*before.content, false, lift.piece)[0].mechanism, field));
  EXPECT_EQ(Shown(Path("refused.json"), "undoButton"), "Undo [off]") << "a refused value is no edit";
  EXPECT_EQ(ReadAll(content / "pieces.json"), pieces);
}

// The first road of the shipped packs with the accessory named `name` on it, with where.
struct AccessoryRoad {
  // -1 means not found, as in LiftRoad. Here at is a position in the road's accessory list, which
  // runs beside its piece list, so the same number finds the piece underneath and counts the
  // cursor steps to it.
  int pack = -1, road = -1, at = -1, accessory = -1;
};
// Works as FindLiftRoad does, but goes through the accessory lists. The name is resolved to a
// catalogue index first, and the first road that carries the index ends both loops.
AccessoryRoad FindAccessoryRoad(const GameContent& c, const std::string& name) {
  AccessoryRoad found;
  for (std::size_t i = 0; i < c.accessories.size(); ++i)
    if (c.accessories[i].name == name) found.accessory = static_cast<int>(i);
  for (std::size_t p = 0; p < c.packs.size() && found.pack < 0; ++p)
    for (std::size_t r = 0; r < c.packs[p].roads.size() && found.pack < 0; ++r) {
      const std::vector<int>& list = c.packs[p].roads[r].accessories;
      const auto at = std::find(list.begin(), list.end(), found.accessory);
      if (at != list.end())
        found = {static_cast<int>(p), static_cast<int>(r), static_cast<int>(at - list.begin()), found.accessory};
    }
  return found;
}

// Edits a list of part names in place: an entry added, a wrong name refused, a right one accepted,
// an entry removed, and the removal undone and redone before the save.
TEST_F(EditorWindow, AnExplodersHiddenPartsAreAddedChangedRemovedUndoneAndSavedThroughTheLoader) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  const GameContent& c = *before.content;
  const AccessoryRoad trolley = FindAccessoryRoad(c, "Trolley");
  ASSERT_GE(trolley.pack, 0) << "the packs run a trolley somewhere";
  // The panel lists the piece's mechanisms, then the accessory's: step on to the exploder.
  const int piece = c.packs[static_cast<std::size_t>(trolley.pack)].roads[static_cast<std::size_t>(trolley.road)]
                        .pieces[static_cast<std::size_t>(trolley.at)];
  // Counts the presses needed to reach the exploder. If the piece has 2 mechanisms and the
  // exploder is the second of the accessory's own, that is 2 + 1 = 3 presses, from the first item
  // to the fourth.
  int steps = static_cast<int>(MechanismsOf(c, false, piece).size());
  const std::vector<PlacedMechanism> own = MechanismsOf(c, true, trolley.accessory);
  const auto exploder = std::find_if(own.begin(), own.end(), [](const PlacedMechanism& m) { return m.mechanism.kind == "exploder"; });
  ASSERT_NE(exploder, own.end());
  // The rows and entries expected below are worked out from a list that starts with exactly this
  // one name.
  ASSERT_EQ(exploder->mechanism.disable, std::vector<std::string>{"Trolley Load"});
  steps += static_cast<int>(exploder - own.begin());
  // The list's adding row follows the exploder's other fields, its entries after it.
  const std::string add = "mechanismField" + std::to_string(FieldRow("exploder", "disable"));
  // Entry rows are numbered on from the adding row: if "disable" is field 5, the + button is on
  // row 5, the first entry on row 6 and the second on row 7.
  const std::string first = "mechanismField" + std::to_string(FieldRow("exploder", "disable") + 1);
  const std::string second = "mechanismField" + std::to_string(FieldRow("exploder", "disable") + 2);

  std::string script;
  long frame = 120;
  for (int i = 0; i < trolley.at; ++i, frame += 2) script += std::to_string(frame) + " key Return\n";
  for (int i = 0; i < steps; ++i, ++frame) script += std::to_string(frame) + " press nextMechanismButton\n";
  // From here on frame stays fixed and events are placed by their distance from it. The gaps after
  // the Return keys leave a frame free before the next dump.
  const auto at = [&](int later, const std::string& event) { script += std::to_string(frame + later) + " " + event + "\n"; };
  at(1, "dump " + Path("listed.json"));
  at(2, "press " + add + "UpButton");
  at(3, "dump " + Path("added.json"));
  at(4, "type " + second + "Value Trolley Cart");
  at(5, "key Return");
  at(7, "dump " + Path("refused.json"));
  at(8, "type " + second + "Value Mount FL");
  at(9, "key Return");
  at(11, "dump " + Path("changed.json"));
  at(12, "press " + first + "RemoveButton");
  at(13, "dump " + Path("removed.json"));
  at(14, "press undoButton");
  at(15, "dump " + Path("undone.json"));
  at(16, "press redoButton");
  at(17, "dump " + Path("redone.json"));
  at(18, "press saveButton");
  at(19, "dump " + Path("saved.json"));
  const Outcome o = Edit(script, std::to_string(trolley.road), std::to_string(trolley.pack));
  ASSERT_EQ(o.exitCode, 0) << o.err;

  EXPECT_EQ(Shown(Path("listed.json"), "MechanismOwner").rfind("exploder of accessory \"Trolley\"", 0), 0u)
      << Shown(Path("listed.json"), "MechanismOwner");
  // Each dump: the count on the adding row, then the entries in order.
  struct Seen {
    const char* dump;
    std::string count;
    std::vector<std::string> entries;
  };
  // The table follows the script. The + button adds "Trolley Rail", the refused name leaves both
  // entries alone, and "Mount FL" then replaces the second. Removing the first entry moves "Mount
  // FL" up into its row; undo and redo switch between the last two states.
  const Seen seen[] = {
      {"listed.json", "1 entry [off]", {"Trolley Load"}},
      {"added.json", "2 entries [off]", {"Trolley Load", "Trolley Rail"}},
      {"refused.json", "2 entries [off]", {"Trolley Load", "Trolley Rail"}},
      {"changed.json", "2 entries [off]", {"Trolley Load", "Mount FL"}},
      {"removed.json", "1 entry [off]", {"Mount FL"}},
      {"undone.json", "2 entries [off]", {"Trolley Load", "Mount FL"}},
      {"redone.json", "1 entry [off]", {"Mount FL"}},
  };
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.dump);
    EXPECT_EQ(Shown(Path(s.dump), add + "Caption"), "disable [off]");
    EXPECT_EQ(Shown(Path(s.dump), add + "Range"), s.count);
    for (std::size_t e = 0; e < s.entries.size(); ++e) {
      const std::string row = "mechanismField" + std::to_string(FieldRow("exploder", "disable") + 1 + static_cast<int>(e));
      EXPECT_EQ(Shown(Path(s.dump), row + "Value"), s.entries[e]);
      EXPECT_EQ(Shown(Path(s.dump), row + "Caption"),
                "disable " + std::to_string(e + 1) + "/" + std::to_string(s.entries.size()) + " [off]");
      EXPECT_EQ(Shown(Path(s.dump), row + "RemoveButton"), "x");
    }
  }
  // Searches the raw dump because Shown would fail the test for a missing widget. The quotes
  // around the name keep it from matching inside a longer one.
  EXPECT_EQ(ReadAll(Path("removed.json")).find("\"" + second + "Value\""), std::string::npos) << "a removed entry's row goes";
  const std::string refused = Shown(Path("refused.json"), "EditorStatus");
  EXPECT_EQ(refused.rfind("Refused: accessories.json: accessories[" + std::to_string(trolley.accessory) + "].parts[", 0), 0u)
      << refused;
  // The loader counts entries from 0 and the panel from 1, so the entry shown as "disable 2/2" is
  // disable[1] in the message.
  EXPECT_NE(refused.find("disable[1]: no child part \"Trolley Cart\""), std::string::npos) << refused;
  EXPECT_NE(Shown(Path("saved.json"), "EditorStatus").find("Saved"), std::string::npos) << Shown(Path("saved.json"), "EditorStatus");

  const GameContentRead after = LoadGameContent(content);
  ASSERT_TRUE(after.content) << after.error;
  const std::vector<PlacedMechanism> read = MechanismsOf(*after.content, true, trolley.accessory);
  ASSERT_EQ(read.size(), own.size());
  EXPECT_EQ(read[static_cast<std::size_t>(exploder - own.begin())].mechanism.disable, std::vector<std::string>{"Mount FL"});
  EXPECT_TRUE(after.content->packs == before.content->packs) << "a list of the catalogue changes no road";
  const Outcome checked = Run(sim, {"content", "check", "--content", content.string()});
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

// Grows a pole's empty layer list until it no longer fits the panel, then checks the scrolling at
// both ends and that the save keeps the entries out of sight too.
TEST_F(EditorWindow, AListLongerThanThePanelScrollsToEachNewEntryAndSavesWhole) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  const LiftRoad lift = FindLiftRoad(*before.content);
  ASSERT_GE(lift.pack, 0);
  const std::vector<PlacedMechanism> placed = MechanismsOf(*before.content, false, lift.piece);
  const auto pole = std::find_if(placed.begin(), placed.end(), [](const PlacedMechanism& m) { return m.mechanism.kind == "pole"; });
  ASSERT_NE(pole, placed.end());
  // The list must start empty, or eight presses would not give the layers 0 to 7 expected at the
  // end.
  ASSERT_TRUE(pole->mechanism.layers.empty());
  const std::string add = "mechanismField" + std::to_string(FieldRow("pole", "layers"));
  std::string script;
  long frame = 120;
  for (int i = 0; i < lift.at; ++i, frame += 2) script += std::to_string(frame) + " key Return\n";
  // One press for each mechanism listed before the pole; none if the pole comes first.
  for (auto m = placed.begin(); m != pole; ++m, ++frame) script += std::to_string(frame) + " press nextMechanismButton\n";
  // + adds the first layer not listed yet: 0, 1, ... 7, two rows more than the panel holds.
  for (int i = 0; i < 8; ++i, ++frame) script += std::to_string(frame) + " press " + add + "UpButton\n";
  script += std::to_string(frame + 1) + " dump " + Path("long.json") + "\n";
  script += std::to_string(frame + 2) + " press mechanismRowsUpButton\n";
  script += std::to_string(frame + 3) + " dump " + Path("top.json") + "\n";
  script += std::to_string(frame + 4) + " press saveButton\n";
  const Outcome o = Edit(script, std::to_string(lift.road), std::to_string(lift.pack));
  ASSERT_EQ(o.exitCode, 0) << o.err;
  // The ten rows are the target, the adding row and eight entries, and the panel shows nine. Seven
  // entries still fit, so the adding row keeps its name up to the eighth press. That press makes
  // the tenth row, and the panel moves down by one.
  EXPECT_EQ(Shown(Path("long.json"), "MechanismRows"), "rows 2-10 of 10 [off]");
  // Widget names count the places in the panel and not the rows of the list: after the scroll,
  // place 8 holds the tenth row, which is entry 8 with layer 7.
  EXPECT_EQ(Shown(Path("long.json"), "mechanismField8Caption"), "layers 8/8 [off]") << "the new entry is in sight";
  EXPECT_EQ(Shown(Path("long.json"), "mechanismField8Value"), "7");
  EXPECT_EQ(Shown(Path("long.json"), "mechanismRowsDownButton"), "v [off]");
  // One press is enough to reach the top again, where the target is back in place 0 and the up
  // button turns off.
  EXPECT_EQ(Shown(Path("top.json"), "MechanismRows"), "rows 1-9 of 10 [off]");
  EXPECT_EQ(Shown(Path("top.json"), "mechanismField0Caption"), "target [off]");
  EXPECT_EQ(Shown(Path("top.json"), "mechanismRowsUpButton"), "^ [off]");
  const GameContentRead after = LoadGameContent(content);
  ASSERT_TRUE(after.content) << after.error;
  const std::vector<PlacedMechanism> read = MechanismsOf(*after.content, false, lift.piece);
  ASSERT_EQ(read.size(), placed.size());
  EXPECT_EQ(read[static_cast<std::size_t>(pole - placed.begin())].mechanism.layers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Types four programs one after another: the road's own reference, one with an unknown command,
// one that does not finish, and one that is made the new reference.
TEST_F(EditorWindow, ATypedProgramIsTestDrivenOnTheEditedRoadAndCanBecomeTheReference) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  const RoadContent& road = before.content->packs[0].roads[1];
  // The reference is turned into the words a designer would type and counted by the same reader,
  // so the test follows the content if the reference changes its commands.
  const std::string words = CommandListOf(road.reference.program, before.content->programs);
  const int commands = ReadTypedProgram(words, before.content->programs).commands;
  // Each typed text replaces the one before it. The wrong one is only confirmed with Return, the
  // two drives and the new reference have their own buttons.
  const Outcome o = Edit("120 type typedProgram " + words + "\n121 press typedDriveButton\n122 dump " + Path("drive.json") +
                         "\n123 type typedProgram Fly 2\n124 key Return\n126 dump " + Path("bad.json") +
                         "\n127 type typedProgram Brake 1\n128 press typedDriveButton\n129 dump " + Path("stands.json") +
                         "\n130 type typedProgram Forward 3\n131 press typedReferenceButton\n132 dump " + Path("reference.json") + "\n");
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Shown(Path("drive.json"), "EditorStatus"),
            "Typed program: complete in 5.88s, " + std::to_string(commands) + " commands, 3 of 3 awards [off]");
  // The run is replayed in the road, at its own pace.
  const std::string replay = Shown(Path("drive.json"), "ReplayTime");
  // The time played so far depends on the frame of the dump, so only the start of the text and the
  // total of 5.88s are checked.
  EXPECT_EQ(replay.rfind("Replay ", 0), 0u) << replay;
  EXPECT_NE(replay.find(" of 5.88s"), std::string::npos) << replay;
  EXPECT_NE(Shown(Path("bad.json"), "EditorStatus").find("Typed program: command 1 \"Fly 2\": no command type \"Fly\""),
            std::string::npos)
      << Shown(Path("bad.json"), "EditorStatus");
  const std::string stands = Shown(Path("stands.json"), "EditorStatus");
  EXPECT_EQ(stands.rfind("Typed program: ", 0), 0u) << stands;
  EXPECT_EQ(stands.find("complete"), std::string::npos) << stands;
  // A lone Brake command must not complete the road, yet it still gets a verdict, with "command"
  // in the singular and no awards.
  EXPECT_NE(stands.find("1 command, 0 of 3 awards"), std::string::npos) << stands;
  // The typed "Forward 3" gives no amount, and the reference line shows it as 100%.
  EXPECT_EQ(Shown(Path("reference.json"), "ReferenceProgram"), "Reference: Forward 100% 3s [off]");
  EXPECT_EQ(Shown(Path("reference.json"), "undoButton"), "Undo");
  EXPECT_EQ(ReadAll(Path("reference.json")).find("\"ReplayTime\""), std::string::npos)
      << "an edit takes the last drive's replay away";
}

// Has no display check, unlike the other tests here, so these refusals must also work where no
// window can be opened.
TEST_F(EditorWindow, BadEditorArgumentsAreOneLineAndExitCodeTwo) {
  // The cases are a pack given without --editor, a pack name that does not exist and a road number
  // beyond the pack's end.
  const std::vector<std::vector<std::string>> cases = {
      {"--pack", "0"}, {"--editor", "--pack", "Nowhere"}, {"--editor", "--pack", "0", "--road", "99"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const Outcome o = Run(game, args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    // The message must name the argument at fault. With two arguments that is the absent --editor;
    // otherwise it is the option before the last value, so "Nowhere" expects --pack and "99"
    // expects --road.
    EXPECT_NE(o.err.find(args.size() == 2 ? "--editor" : args[args.size() - 2]), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace voltrix::test
