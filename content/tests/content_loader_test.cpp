/*
 * Checks the level loader by taking the shipped files as texts in memory, changing them there and
 * parsing them again, so nothing on disk is touched. The fixture holds the texts beside the
 * programs and vehicles; a test edits `texts` and then calls Parse. Most of the weight lies in a
 * table of single broken fields, each with the message the loader must give. Smaller tests cover
 * forms that must be accepted, and the last one checks the geometry of a curved surface without
 * any files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/content_loader.h"

namespace voltrix {
namespace {

// A file that can't be opened gives an empty string, which shows up later as a text that does not
// parse.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped content, as texts a test may break one field of.
class ContentLoaderTest : public ::testing::Test {
 protected:
  ContentLoaderTest() {
    const auto folder = ContentFolder();
    texts.pieces = ReadText(folder / "pieces.json");
    texts.accessories = ReadText(folder / "accessories.json");
    texts.goals = ReadText(folder / "goals.json");
    // The names go in without their folder; the loader's errors put "packs/" before them, and the
    // broken-field test does the same when it looks a pack up.
    for (const char* name : {"01_pack1.json", "02_pack2.json", "03_pack3.json"})
      texts.packs.emplace_back(name, ReadText(folder / "packs" / name));
    // Programs and vehicles are read once from their own files and stay fixed, because
    // ParseLevelContent takes them ready-made and not as texts.
    programs = *LoadProgramContent(folder / "programs.json").content;
    vehicles = *LoadVehicleContent(folder / "vehicles.json").content;
  }
  // Reads the texts afresh on each call, so an edit to `texts` counts from the next call on.
  GameContentRead Parse() const { return ParseLevelContent(texts, programs, vehicles); }
  LevelTexts texts;
  ProgramContent programs;
  VehicleContent vehicles;
};

TEST_F(ContentLoaderTest, ShippedContentLoadsWithEveryGroupAndGoalKind) {
  const GameContentRead read = LoadGameContent();
  ASSERT_TRUE(read.content) << read.error;
  const GameContent& c = *read.content;
  // kPieceGroups pairs a group with the index of its first piece, and the piece at that index must
  // carry the group's name. at() throws when the catalogue is too short, where [] would read past
  // its end.
  for (const auto& [group, start] : kPieceGroups) EXPECT_EQ(c.pieces.at(static_cast<std::size_t>(start)).group, group);
  ASSERT_EQ(c.goalTypes.size(), kGoalKindNames.size());
  // The first pack must cost nothing, or a new player could open none. The line after it wants at
  // least one pack whose vehicleReward is 0 or more.
  EXPECT_EQ(c.packs.front().awardRequirement, 0);
  EXPECT_TRUE(std::any_of(c.packs.begin(), c.packs.end(), [](const PackContent& p) { return p.vehicleReward >= 0; }));
}

// One row of the table: a single field of a single shipped file, its new value, and what the
// loader must say about it.
struct Breakage {
  const char* file;     // which text: pieces, accessories, goals or a pack's name
  const char* pointer;  // JSON pointer of the field to replace
  const char* value;    // its new value (JSON)
  const char* message;  // what the error must say, after the file's name
};

class BrokenContentTest : public ContentLoaderTest, public ::testing::WithParamInterface<Breakage> {};

// Finds the text the row names, changes one field in it, and parses everything again. The other
// texts stay as shipped, so the error can only come from that change.
TEST_P(BrokenContentTest, IsRefusedNamingFileObjectAndField) {
  const Breakage& b = GetParam();
  std::string* text = nullptr;
  if (std::string(b.file) == "pieces.json") text = &texts.pieces;
  if (std::string(b.file) == "accessories.json") text = &texts.accessories;
  if (std::string(b.file) == "goals.json") text = &texts.goals;
  // Rows name a pack with its folder, as the errors do, while `texts.packs` holds the bare file
  // name.
  for (auto& [name, pack] : texts.packs)
    if ("packs/" + name == b.file) text = &pack;
  // Catches a row whose file name matches none of the texts before the pointer is used.
  ASSERT_NE(text, nullptr);
  nlohmann::json doc = nlohmann::json::parse(*text);
  // Replaces the value when the pointer leads to one, and adds the key when the last step is
  // missing. The rows for unknown fields rest on that: "/roads/0/goalTimee" puts a new key into
  // the road.
  doc[nlohmann::json::json_pointer(b.pointer)] = nlohmann::json::parse(b.value);
  *text = doc.dump();
  const GameContentRead read = Parse();
  EXPECT_FALSE(read.content);
  // rfind from position 0 can match only at the start, so this asks that the error begins with the
  // file's name.
  EXPECT_EQ(read.error.rfind(std::string(b.file) + ": ", 0), 0u) << read.error;
  // The message may stand anywhere in the error, so a row can give just its first words, as "the
  // surface ends at" does.
  EXPECT_NE(read.error.find(b.message), std::string::npos) << read.error;
}

// Some values sit on purpose where a careless conversion would let them through. 4294967296 is 2
// to the 32nd and would wrap to piece 0 in 32 bits, a valid index. 1e39 is a fine double but
// beyond the largest float, about 3.4e38. 1e-30 is above zero yet far below one physics step. 1e12
// and 1000000000000 are the same amount, but the first parses as a fraction and the second as an
// integer, so they meet different messages.
INSTANTIATE_TEST_SUITE_P(
    Fields, BrokenContentTest,
    ::testing::Values(
        Breakage{"packs/01_pack1.json", "/roads/2/pieces/1", "99",
                 "roads[2].pieces[1]: piece index 99 is outside the catalogue"},
        Breakage{"packs/01_pack1.json", "/roads/0/accessories", "[-1, \"Finish Zone\"]",
                 "roads[0].accessories: has 2 entries for 3 pieces"},
        Breakage{"packs/02_pack2.json", "/roads/1/accessories/3", "\"Finish Gate\"",
                 "roads[1].accessories[3]: no accessory named \"Finish Gate\""},
        Breakage{"packs/01_pack1.json", "/roads/4/goal", "\"Race\"", "roads[4].goal: no goal kind named"},
        Breakage{"packs/03_pack3.json", "/roads/0/reference/vehicle", "\"Banana\"",
                 "roads[0].reference.vehicle: no vehicle named \"Banana\""},
        Breakage{"packs/01_pack1.json", "/roads/0/reference/program", "\"0,0.5,3,0:\"",
                 "roads[0].reference.program: command 1 is not one the editor can make"},
        Breakage{"packs/01_pack1.json", "/roads/3/name", "\"First Drive\"",
                 "roads[3].name: a second road named \"First Drive\""},
        Breakage{"packs/01_pack1.json", "/awardRequirement", "5", "first pack must be open"},
        Breakage{"pieces.json", "/pieces/3/connectEnd", "[12, 0, 12]", "pieces[3].connectEnd: the surface ends at"},
        Breakage{"pieces.json", "/pieces/8/group", "\"normal\"", "pieces[8].group: piece 8 lies in the \"blank\" group"},
        Breakage{"pieces.json", "/pieces/0/parts", "[{\"shape\": \"box\", \"size\": [1, 1, 1], \"finish\": \"chrome\"}]",
                 "pieces[0].parts[0].finish: no finish named \"chrome\""},
        Breakage{"pieces.json", "/pieces/5/supports", "[]", "pieces[5].supports: must not be empty"},
        Breakage{"accessories.json", "/accessories/8/mass", "-3", "accessories[8].mass: must not be below 0"},
        Breakage{"goals.json", "/goalTypes/2/kind", "\"Deliver\"", "goalTypes[2].kind: entry 2 must be \"Destroy\""},
        // Fields the loader does not read stop the load, with the nearest field it reads.
        Breakage{"packs/01_pack1.json", "/roads/0/goalTimee", "7", "roads[0].goalTimee: unknown field (did you mean goalTime?)"},
        Breakage{"packs/01_pack1.json", "/roads/1/challengeTimerExtention", "10",
                 "roads[1].challengeTimerExtention: unknown field (did you mean challengeTimerExtension?)"},
        Breakage{"packs/02_pack2.json", "/roads/0/forceVehicleType", "2",
                 "roads[0].forceVehicleType: unknown field (did you mean forceVehicle?)"},
        Breakage{"packs/01_pack1.json", "/roads/0/reference/vehical", "\"Cruiser\"",
                 "roads[0].reference.vehical: unknown field (did you mean vehicle?)"},
        Breakage{"packs/01_pack1.json", "/mood", "\"sunny\"", "mood: unknown field"},
        Breakage{"pieces.json", "/track/camera/pich", "50", "track.camera.pich: unknown field (did you mean pitch?)"},
        Breakage{"pieces.json", "/pieces/0/surface/widht", "8", "pieces[0].surface.widht: unknown field (did you mean width?)"},
        Breakage{"accessories.json", "/accessories/0/parts/0/colider", "\"box\"",
                 "accessories[0].parts[0].colider: unknown field (did you mean collider?)"},
        Breakage{"goals.json", "/goalTypes/0/stoptime", "1", "goalTypes[0].stoptime: unknown field (did you mean stopTime?)"},
        // Values no road can use, with the bound that was broken.
        Breakage{"packs/01_pack1.json", "/roads/0/goalCommands", "2.5",
                 "roads[0].goalCommands: must be a whole number from 1 to 1000"},
        Breakage{"packs/01_pack1.json", "/roads/0/goalCommands", "0",
                 "roads[0].goalCommands: must be a whole number from 1 to 1000"},
        Breakage{"packs/01_pack1.json", "/roads/0/goalTime", "1e-30",
                 "roads[0].goalTime: must be from one physics step (0.02 s) to 3600 s"},
        Breakage{"packs/01_pack1.json", "/roads/0/goalTime", "1e39", "roads[0].goalTime: must be a finite number"},
        Breakage{"packs/01_pack1.json", "/roads/0/challengeTimerExtension", "-1",
                 "roads[0].challengeTimerExtension: must be a whole number from 0 to 3600"},
        Breakage{"packs/02_pack2.json", "/awardRequirement", "1e12", "awardRequirement: expected a whole number"},
        Breakage{"packs/02_pack2.json", "/awardRequirement", "1000000000000",
                 "awardRequirement: must be a whole number from 0 up to 2147483647"},
        Breakage{"packs/01_pack1.json", "/roads/2/pieces/1", "4294967296",
                 "roads[2].pieces[1]: piece index 4294967296 is outside the catalogue"},
        Breakage{"pieces.json", "/pieces/0/surface/segments", "100000",
                 "pieces[0].surface.segments: must be a whole number from 1 to 1000"}));

// A road may mix both forms: 0 and "Straight" are the same piece, so the list reads as 0, 0, 1. It
// keeps three entries because the road's accessories, left as they are, must match the pieces in
// number.
TEST_F(ContentLoaderTest, NamesAndIndexesOfPiecesMeanTheSame) {
  nlohmann::json doc = nlohmann::json::parse(texts.packs[0].second);
  doc["roads"][0]["pieces"] = {0, "Straight", 1};
  texts.packs[0].second = doc.dump();
  const GameContentRead read = Parse();
  ASSERT_TRUE(read.content) << read.error;
  EXPECT_EQ(read.content->packs[0].roads[0].pieces, (std::vector<int>{0, 0, 1}));
}

TEST_F(ContentLoaderTest, EmptyAccessoryListMeansNoneOnTheWholeRoad) {
  nlohmann::json doc = nlohmann::json::parse(texts.packs[0].second);
  // array() is spelled out because empty braces would assign null, which is not an empty list. An
  // empty list is the exception to the rule of one entry per piece, and it stays empty after the
  // load instead of being filled up.
  doc["roads"][0]["accessories"] = nlohmann::json::array();
  texts.packs[0].second = doc.dump();
  const GameContentRead read = Parse();
  ASSERT_TRUE(read.content) << read.error;
  EXPECT_TRUE(read.content->packs[0].roads[0].accessories.empty());
}

// The length is measured along the arc, so the radius is length over angle: 20 / (π/2), about
// 12.73. After a quarter turn the end lies one radius to the side (x) and one ahead (z), with the
// yaw in degrees.
TEST(SurfacePathTest, QuarterTurnEndsARadiusAcrossAndAhead) {
  SurfaceContent s;
  s.length = 20.0f;
  s.turn = 90.0f;
  s.rise = 4.0f;
  // The second argument is the share of the way along the surface: 1 is its end, 0.5 its middle.
  const SurfaceSample end = SampleSurface(s, 1.0f);
  const float radius = 20.0f / (3.14159265f / 2.0f);
  EXPECT_NEAR(end.position.x, radius, 1e-4f);
  EXPECT_NEAR(end.position.z, radius, 1e-4f);
  EXPECT_FLOAT_EQ(end.position.y, 4.0f);
  EXPECT_FLOAT_EQ(end.yaw, 90.0f);
  // The rise grows evenly along the way: half of it gives 2 of the 4.
  EXPECT_FLOAT_EQ(SampleSurface(s, 0.5f).position.y, 2.0f);
}

}  // namespace
}  // namespace voltrix
