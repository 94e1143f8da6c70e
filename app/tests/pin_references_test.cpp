// voltrix-sim pin-references from the outside, on a copy of the game's content cut down to its
// first pack: what it checks, what it writes, and the goals it leaves alone.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/outside_run.h"
#include "content/content_loader.h"

namespace voltrix {
namespace {

using test::ReadAll;

class PinReferences : public test::OutsideRun {
 protected:
  void SetUp() override {
    OutsideRun::SetUp();
    content = folder / "content";
    std::filesystem::copy(ContentFolder(), content, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::directory_iterator(content / "packs"))
      if (entry.path().filename() != "01_pack1.json") std::filesystem::remove(entry.path());
    // Pinned for the first pack alone, as the command itself writes them.
    const test::Outcome pinned = Pin({});
    ASSERT_EQ(pinned.exitCode, 0) << pinned.out << pinned.err;
    goldens = ReadAll(content / "reference_goldens.json");
    pack = ReadAll(content / "packs" / "01_pack1.json");
  }

  test::Outcome Pin(std::vector<std::string> args) {
    args.insert(args.begin(), {"pin-references", "--content", content.string()});
    return Run(VOLTRIX_SIM_PATH, args);
  }

  // Rewrites one exact piece of a content file.
  void Replace(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadAll(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
  }

  std::filesystem::path content;
  std::string goldens, pack;
};

TEST_F(PinReferences, PinnedRunsCheckCleanAndAChangedGoldenIsFoundAndPinnedBack) {
  const test::Outcome clean = Pin({"--check"});
  EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
  EXPECT_NE(clean.out.find("10 reference runs against"), std::string::npos) << clean.out;
  EXPECT_NE(clean.out.find("0 changed, 0 not pinned, 0 pinned for no road"), std::string::npos) << clean.out;

  // A golden that no run gives, and one for a road the packs no longer hold.
  Replace(content / "reference_goldens.json", "\"steps\": 358", "\"steps\": 357");
  Replace(content / "reference_goldens.json", "\"Zig Zag\"", "\"Zag Zig\"");
  const test::Outcome check = Pin({"--check"});
  EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
  EXPECT_NE(check.out.find("First Drive"), std::string::npos);
  EXPECT_NE(check.out.find("1 changed, 1 not pinned, 1 pinned for no road"), std::string::npos) << check.out;
  EXPECT_NE(ReadAll(content / "reference_goldens.json"), goldens) << "--check writes nothing";

  const test::Outcome repin = Pin({});
  EXPECT_EQ(repin.exitCode, 0) << repin.out << repin.err;
  EXPECT_EQ(ReadAll(content / "reference_goldens.json"), goldens);
}

TEST_F(PinReferences, AGoalThatNoLongerFitsMovesOnlyWhenTheDesignerNamesTheRoad) {
  // First Drive's reference takes 7.16 s; a goal of 6.0 s takes its time award away.
  Replace(content / "packs" / "01_pack1.json", "\"goalTime\": 7.4", "\"goalTime\": 6.0");
  const std::string tightened = ReadAll(content / "packs" / "01_pack1.json");
  const test::Outcome listed = Pin({});
  EXPECT_EQ(listed.exitCode, 1) << listed.out << listed.err;
  EXPECT_NE(listed.out.find("with --retune \"First Drive\" it becomes 7.4 s"), std::string::npos) << listed.out;
  EXPECT_EQ(ReadAll(content / "packs" / "01_pack1.json"), tightened) << "no goal moves unasked";

  const test::Outcome retuned = Pin({"--retune", "First Drive", "--retune", "Zig Zag"});
  EXPECT_EQ(retuned.exitCode, 0) << retuned.out << retuned.err;
  EXPECT_NE(retuned.out.find("time goal retuned: 6.0 s -> 7.4 s"), std::string::npos) << retuned.out;
  // Zig Zag was named but still fits: only First Drive's goal moved, back to what it was.
  EXPECT_EQ(ReadAll(content / "packs" / "01_pack1.json"), pack);
}

TEST_F(PinReferences, BadArgumentsGiveOneLineAndExitCodeTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--retune", "Nowhere Road"}, std::vector<std::string>{"--frobnicate"}}) {
    const test::Outcome outcome = Pin(args);
    EXPECT_EQ(outcome.exitCode, 2) << args[0];
    EXPECT_EQ(test::Lines(outcome.err), 1) << outcome.err;
    EXPECT_NE(outcome.err.find(args.back() == "Nowhere Road" ? "Nowhere Road" : "frobnicate"), std::string::npos)
        << outcome.err;
  }
  EXPECT_EQ(ReadAll(content / "reference_goldens.json"), goldens);
}

}  // namespace
}  // namespace voltrix
