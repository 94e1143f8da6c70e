// The road editor in its window, driven by scripts as a designer drives it: a piece added, taken
// back and put again, saved into a copy of the content, and the saved road read, listed and
// drawn by the tools; a road saved unchanged reads as it did.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tests/outside_run.h"
#include "content/content_loader.h"
#include "platform/render/image.h"
#include "platform/render/window.h"

namespace voltrix::test {
namespace {

const std::string game = VOLTRIX_GAME_PATH;
const std::string sim = VOLTRIX_SIM_PATH;

class EditorWindow : public OutsideRun {
 protected:
  void SetUp() override {
    OutsideRun::SetUp();
    content = folder / "content";
    std::filesystem::copy(VOLTRIX_CONTENT_SOURCE, content, std::filesystem::copy_options::recursive);
  }

  // Runs the editor on pack 0, road 1 with the script's lines.
  Outcome Edit(const std::string& script, const std::string& road = "1") {
    std::ofstream(Path("editor.script")) << script;
    return Run(game, {"--editor", "--pack", "0", "--road", road, "--content", content.string(), "--script",
                      Path("editor.script"), "--fps", "30", "--width", "1280", "--height", "720", "--prefs",
                      Path("prefs.json")});
  }

  // The named widget's text in a dump; fails the test when the dump lacks it.
  static std::string Shown(const std::string& dumpFile, const std::string& widget) {
    const nlohmann::json dump = nlohmann::json::parse(ReadAll(dumpFile));
    EXPECT_EQ(dump.at("screen"), "editor");
    for (const auto& w : dump.at("widgets"))
      if (w.at("name") == widget) return w.at("text").get<std::string>() + (w.at("interactable").get<bool>() ? "" : " [off]");
    ADD_FAILURE() << widget << " is not shown in " << dumpFile;
    return {};
  }

  std::filesystem::path content;
};

TEST_F(EditorWindow, PieceAddedUndoneRedoneAndSavedLoadsListsAndRenders) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  const GameContentRead before = LoadGameContent(content);
  ASSERT_TRUE(before.content) << before.error;
  const RoadContent original = before.content->packs[0].roads[1];
  const int length = static_cast<int>(original.pieces.size());

  // Return walks the cursor to the last piece; one more adds a piece after it.
  std::string script;
  long frame = 120;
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
  std::vector<int> expected = original.pieces;
  expected.push_back(0);
  EXPECT_EQ(saved.pieces, expected);
  ASSERT_EQ(saved.accessories.size(), expected.size());
  EXPECT_EQ(saved.accessories.back(), -1);
  EXPECT_EQ(saved.goalTime, original.goalTime);
  EXPECT_TRUE(saved.reference == original.reference);
  EXPECT_TRUE(after.content->packs[1] == before.content->packs[1]) << "only the edited pack is written";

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
  const Outcome added = Edit("120 key Up\n122 press saveButton\n", "Fresh Corner");
  ASSERT_EQ(added.exitCode, 0) << added.err;
  const GameContentRead after = LoadGameContent(content);
  ASSERT_TRUE(after.content) << after.error;
  const std::vector<RoadContent>& roads = after.content->packs[0].roads;
  ASSERT_EQ(roads.size(), before.content->packs[0].roads.size() + 1);
  EXPECT_EQ(roads.back().name, "Fresh Corner");
  EXPECT_EQ(roads.back().pieces.front(), (before.content->packs[0].roads[0].pieces.front() + 1) %
                                             static_cast<int>(before.content->pieces.size()));
}

TEST_F(EditorWindow, CheckAndTestDriveRunTheReferenceSolutionOnTheRoadAsEdited) {
  if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (DISPLAY is unset): scripts/test.sh starts Xvfb for these";
  // The reference finishes this road in 5.88 s; two steps down put the time goal under that.
  const std::string untouched = ReadAll(content / "packs" / "01_pack1.json");
  const Outcome o = Edit("120 press checkButton\n121 dump " + Path("sound.json") +
                         "\n122 press goalTimeDownButton\n124 press goalTimeDownButton\n126 press checkButton\n127 dump " +
                         Path("strict.json") + "\n128 press testDriveButton\n129 dump " + Path("drive.json") + "\n");
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(Shown(Path("sound.json"), "EditorStatus").find("Check passed"), std::string::npos)
      << Shown(Path("sound.json"), "EditorStatus");
  EXPECT_EQ(Shown(Path("strict.json"), "goalTimeValue"), "5.70 s [off]");
  EXPECT_NE(Shown(Path("strict.json"), "EditorStatus").find("Check FAILED: the reference solution earns 2 of 3"),
            std::string::npos)
      << Shown(Path("strict.json"), "EditorStatus");
  // The drive is judged as a run: it still completes, whatever the goals say.
  EXPECT_EQ(Shown(Path("drive.json"), "EditorStatus"), "Test drive: complete in 5.88s [off]");
  EXPECT_EQ(ReadAll(content / "packs" / "01_pack1.json"), untouched) << "a check saves nothing";
}

TEST_F(EditorWindow, BadEditorArgumentsAreOneLineAndExitCodeTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--pack", "0"}, {"--editor", "--pack", "Nowhere"}, {"--editor", "--pack", "0", "--road", "99"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const Outcome o = Run(game, args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(args.size() == 2 ? "--editor" : args[args.size() - 2]), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace voltrix::test
