// The reference runs against their pinned goldens: every road's reference solution must play
// out exactly as pinned, bit for bit, so any change to the physics, the cars or the roads that
// moves a run is seen here first.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "content/content_loader.h"
#include "platform/util/log.h"
#include "runs/reference_goldens.h"

namespace voltrix {
namespace {

constexpr const char* kRepin = "a deliberate change re-pins them with: build/app/voltrix-sim pin-references";

// Reads in binary, so line ends arrive unchanged and comparisons are exact. A file that can't be
// opened gives an empty string, not an error.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of the test's own, removed afterwards.
class GoldenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    folder = std::filesystem::temp_directory_path() /
             ("voltrix_goldens_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when its path is returned. Writing the same name again replaces the old
    // text.
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
  }
  std::filesystem::path folder;
};

TEST(ReferenceGoldens, EveryReferenceRunPlaysOutAsPinned) {
  Log::SetStderr(false);
  const GameContentRead content = LoadGameContent();
  ASSERT_TRUE(content.content) << content.error;
  const ReferenceGoldensRead pinned = ReadReferenceGoldens(ReferenceGoldensFile());
  ASSERT_TRUE(pinned.error.empty()) << pinned.error;
  std::set<std::pair<std::string, std::string>> roads;
  for (const PackContent& pack : content.content->packs) {
    for (const RoadContent& road : pack.roads) {
      // Collects the roads that exist, for the reverse check after the loops: a golden left behind
      // by a renamed or removed road fails there.
      roads.insert({pack.objectName, road.name});
      const ReferenceGolden* golden = nullptr;
      for (const ReferenceGolden& g : pinned.goldens)
        if (g.pack == pack.objectName && g.road == road.name) golden = &g;
      if (!golden) {
        // Records the failure and goes on, so one run names all roads without a golden. A
        // reference that can't be played ends the test instead.
        ADD_FAILURE() << pack.objectName << " / " << road.name << " has no golden; " << kRepin;
        continue;
      }
      const ReferencePlay play = PlayReference(pack, road);
      ASSERT_TRUE(play.error.empty()) << road.name << ": " << play.error;
      // The step count is compared apart from the state, so a failure shows whether the run
      // changed its length or just where the car ended.
      EXPECT_EQ(play.golden.steps, golden->steps) << pack.objectName << " / " << road.name << "; " << kRepin;
      EXPECT_EQ(play.golden.state, golden->state) << pack.objectName << " / " << road.name << "; " << kRepin;
    }
  }
  for (const ReferenceGolden& g : pinned.goldens)
    EXPECT_TRUE(roads.count({g.pack, g.road})) << "a golden for no road: " << g.pack << " / " << g.road;
}

// The golden is only worth pinning if it moves with the run: a tenth of a second more throttle,
// or the same program by another car, must give another one.
TEST(ReferenceGoldens, AChangedRunGivesAnotherGolden) {
  Log::SetStderr(false);
  const GameContentRead content = LoadGameContent();
  ASSERT_TRUE(content.content) << content.error;
  const PackContent& pack = content.content->packs.at(0);
  const RoadContent& road = pack.roads.at(0);
  const ReferencePlay base = PlayReference(pack, road);
  ASSERT_TRUE(base.error.empty()) << base.error;
  // Repeatability comes first: if the same run gave two different goldens, the differences
  // expected below would prove nothing.
  EXPECT_EQ(PlayReference(pack, road).golden, base.golden) << "the same run twice";
  RoadContent longer = road;
  // This text and the car below are chosen against the first road of the first pack. If that
  // road's own reference became this program or this car, the changed run would equal the base and
  // the test would fail.
  longer.reference.program = "0,1,6,0:2,1,2.5,3:";
  RoadContent otherCar = road;
  otherCar.reference.vehicle = "Bolt";
  for (const RoadContent& changed : {longer, otherCar}) {
    const ReferencePlay play = PlayReference(pack, changed);
    ASSERT_TRUE(play.error.empty()) << play.error;
    EXPECT_NE(play.golden.state, base.golden.state) << changed.reference.vehicle << " " << changed.reference.program;
  }
}

TEST_F(GoldenFiles, WrittenGoldensReadBackInOrder) {
  // "Zed" before "Alpha" and "Pack2" before "Pack1" would show up any sorting. The first state has
  // leading zeros, which must survive as text, and a step count of 0 is valid.
  const std::vector<ReferenceGolden> goldens = {{"Pack2", "Zed", 12, "00000000000000ff"},
                                                {"Pack2", "Alpha", 0, "0123456789abcdef"},
                                                {"Pack1", "First", 358, "d958d660144970fe"}};
  const ReferenceGoldensRead read = ReadReferenceGoldens(Write("goldens.json", ReferenceGoldensJson(goldens)));
  ASSERT_TRUE(read.error.empty()) << read.error;
  // Packs and roads in the order they came, not sorted.
  EXPECT_EQ(read.goldens, goldens);
}

TEST_F(GoldenFiles, ABrokenGoldensFileIsRefusedWithWhatIsWrong) {
  struct Case {
    const char* text;
    const char* named;
  };
  // Each text breaks one rule: the top level and each pack are objects, a golden has both fields,
  // steps are whole and not negative, and a state is 16 hexadecimal digits in lower case.
  const Case cases[] = {
      {"", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {R"({"Pack1": 3})", "pack \"Pack1\""},
      {R"({"Pack1": {"First": {"steps": 3}}})", "Pack1 / First: needs"},
      {R"({"Pack1": {"First": {"steps": -1, "state": "0123456789abcdef"}}})", "\"steps\""},
      {R"({"Pack1": {"First": {"steps": 1.5, "state": "0123456789abcdef"}}})", "\"steps\""},
      {R"({"Pack1": {"First": {"steps": 1, "state": "0123456789ABCDEF"}}})", "\"state\""},
      {R"({"Pack1": {"First": {"steps": 1, "state": "12345"}}})", "\"state\""},
  };
  for (const Case& c : cases) {
    const ReferenceGoldensRead read = ReadReferenceGoldens(Write("goldens.json", c.text));
    EXPECT_NE(read.error.find(c.named), std::string::npos) << c.text << " gave: " << read.error;
    // The message must also name the file, not just the fault in it.
    EXPECT_NE(read.error.find("goldens.json"), std::string::npos) << read.error;
  }
  // A missing file gets its own message, unlike the empty file of the first case, which is refused
  // as not being a JSON object.
  EXPECT_NE(ReadReferenceGoldens(folder / "missing.json").error.find("cannot be read"), std::string::npos);
}

TEST_F(GoldenFiles, RetuningAGoalChangesThatRoadsGoalTimeAndNothingElse) {
  const std::string pack = ReadText(ContentFolder() / "packs" / "01_pack1.json");
  // The retune works on a copy, so the game's own content is left alone.
  const std::filesystem::path file = Write("pack.json", pack);
  std::string error;
  ASSERT_TRUE(SetRoadGoalTime(file, "Brake Point", 6.5f, error)) << error;
  const std::string after = ReadText(file);
  // Line by line: only the one goal differs.
  std::istringstream was(pack), now(after);
  std::string a, b;
  std::vector<std::pair<std::string, std::string>> differences;
  // Lines are compared pairwise, so one added or dropped line would shift the rest and show as
  // many differences.
  while (std::getline(was, a) && std::getline(now, b))
    if (a != b) differences.push_back({a, b});
  // Stops here on any other count, as the checks below index the first entry.
  ASSERT_EQ(differences.size(), 1u);
  // The old value comes from the real content, so a deliberate retune of this road has to be
  // followed here.
  EXPECT_NE(differences[0].first.find("\"goalTime\": 6.2"), std::string::npos) << differences[0].first;
  // The whole line is compared, so indentation and the trailing comma must be kept as well.
  EXPECT_EQ(differences[0].second, "   \"goalTime\": 6.5,");

  EXPECT_FALSE(SetRoadGoalTime(file, "Nowhere Road", 5.0f, error));
  EXPECT_NE(error.find("Nowhere Road"), std::string::npos) << error;
  EXPECT_EQ(ReadText(file), after) << "a refused retune leaves the pack as it was";
}

}  // namespace
}  // namespace voltrix
