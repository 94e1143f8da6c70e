// The moving and special parts of the content: how they are described, and every way a
// description can be wrong, each refused naming the file, the object and the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/content_loader.h"

namespace voltrix {
namespace {

// Copies the stream's whole buffer in one insertion. A file that can't be opened gives an empty
// string with no error here, so a wrong path shows up only when the text is parsed.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives the place of the first piece with this name, so a repeated name finds the earliest one,
// and -1 when no piece has it. Callers build JSON pointers from the result, where -1 is no valid
// list index.
int PieceIndex(const nlohmann::json& pieces, const std::string& name) {
  for (std::size_t i = 0; i < pieces["pieces"].size(); ++i)
    if (pieces["pieces"][i]["name"] == name) return static_cast<int>(i);
  return -1;
}

// The shipped content with every pack, as texts a test may change.
class MechanismContentTest : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so the texts are read afresh and a test
  // may damage them without affecting the next.
  MechanismContentTest() {
    const auto folder = ContentFolder();
    texts.pieces = ReadText(folder / "pieces.json");
    texts.accessories = ReadText(folder / "accessories.json");
    texts.goals = ReadText(folder / "goals.json");
    std::vector<std::filesystem::path> packs;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "packs")) packs.push_back(entry.path());
    // A directory is listed in no fixed order. Sorting the paths makes the last pack the same one
    // on every machine, which SetLastPackRoad relies on when it edits the back of the list.
    std::sort(packs.begin(), packs.end());
    for (const auto& path : packs) texts.packs.emplace_back(path.filename().string(), ReadText(path));
    programs = *LoadProgramContent(folder / "programs.json").content;
    vehicles = *LoadVehicleContent(folder / "vehicles.json").content;
  }
  // Reads the texts as they stand at this moment, so a test must make its changes first. It can be
  // called again after more changes, as the road cases below do.
  GameContentRead Parse() const { return ParseLevelContent(texts, programs, vehicles); }
  // Hands out a pointer into `texts`, so what is written through it is what the next Parse reads.
  // Packs are named with their folder, as in "packs/04_pack4.json". A name not handled here,
  // goals.json included, gives null.
  std::string* Text(const std::string& file) {
    if (file == "pieces.json") return &texts.pieces;
    if (file == "accessories.json") return &texts.accessories;
    // Bound by reference: a copy would make the returned pointer dangle and lose the edit.
    for (auto& [name, text] : texts.packs)
      if ("packs/" + name == file) return &text;
    // The caller has to check for this before using the pointer.
    return nullptr;
  }
  /// A small piece of parts only, appended to the catalogue, and a road of the last pack made
  /// of `road` piece names.
  void AddPiece(const nlohmann::json& piece) {
    // The text is parsed, changed and written back whole. Layout and key order may change, but the
    // loader's reading of the values does not depend on them. The new piece goes last, so the
    // places of the shipped pieces stay as they were and the loaded piece is found with back().
    nlohmann::json doc = nlohmann::json::parse(texts.pieces);
    doc["pieces"].push_back(piece);
    texts.pieces = doc.dump();
  }
  // Rewrites only the first road of the last pack. Each call replaces the piece list whole, so a
  // second call leaves nothing of the first one's road.
  void SetLastPackRoad(const nlohmann::json& pieces) {
    nlohmann::json doc = nlohmann::json::parse(texts.packs.back().second);
    doc["roads"][0]["pieces"] = pieces;
    // What the shipped road carried is cleared so that only the pieces can decide whether it
    // loads. A spawner left on a road without a scripted car would be refused, and so would a
    // takedown goal without one. Erasing a key that is absent does nothing.
    doc["roads"][0]["accessories"] = nlohmann::json::array();
    doc["roads"][0]["goal"] = "Standard";
    doc["roads"][0].erase("scriptedCar");
    texts.packs.back().second = doc.dump();
  }
  LevelTexts texts;
  ProgramContent programs;
  VehicleContent vehicles;
};

// A platform carried to "Top" at 3 units a second, with its ride zone and a stopper.
nlohmann::json LiftPiece(const std::string& name, const std::string& target) {
  // The names are spliced into the JSON unescaped, so they must hold no quotes or backslashes. The
  // parts depend on each other: the elevator needs the kinematic body and a child called Zone, and
  // the stopper needs a trigger collider and the name of a part with an elevator, here Deck.
  // Renaming one side alone gets the piece refused.
  return nlohmann::json::parse(R"({"name": ")" + name + R"(", "group": "obstacle",
    "connectStart": [0, 0, 0], "connectEnd": [0, 5, 10], "connectionRotation": [0, 0, 0],
    "parts": [
      {"name": "Deck", "shape": "box", "size": [8, 1, 10], "position": [0, -0.5, 5], "finish": "road",
       "collider": "box", "body": {"mass": 500, "kinematic": true},
       "mechanisms": [{"kind": "elevator", "target": ")" + target + R"(", "moveSpeed": 3, "forceZone": "Zone"}],
       "children": [{"name": "Zone", "shape": "empty", "size": [8, 3, 10], "collider": "trigger", "layer": 8}]},
      {"name": "Hold", "shape": "empty", "size": [8, 3, 2], "collider": "trigger",
       "mechanisms": [{"kind": "elevatorStopper", "elevator": "Deck"}]}],
    "supports": [[{"shape": "box", "size": [1, 1, 1], "finish": "support"}]]})");
}

TEST_F(MechanismContentTest, PartsCarryTheirBodiesBehavioursAndChildren) {
  // The target has to be an existing piece that also follows the lift on the road, so the road set
  // next puts "Straight" after it. Otherwise the content would be refused before a field could be
  // compared.
  AddPiece(LiftPiece("Test Lift", "Straight"));
  SetLastPackRoad({"Test Lift", "Straight"});
  const GameContentRead read = Parse();
  // Stops the test here, since the lines below read through the optional.
  ASSERT_TRUE(read.content) << read.error;
  // AddPiece appended the lift, so it is the last piece loaded.
  const PieceContent& lift = read.content->pieces.back();
  // Counts are asserted before the lists are indexed, so a missing part ends the test instead of
  // reading past the end. Zone is not among the two: it belongs to Deck's children.
  ASSERT_EQ(lift.parts.size(), 2u);
  const PrimitiveContent& deck = lift.parts[0];
  ASSERT_TRUE(deck.body);
  EXPECT_TRUE(deck.body->kinematic);
  EXPECT_FLOAT_EQ(deck.body->mass, 500.0f);
  ASSERT_EQ(deck.mechanisms.size(), 1u);
  EXPECT_EQ(deck.mechanisms[0].kind, "elevator");
  EXPECT_EQ(deck.mechanisms[0].target, "Straight");
  EXPECT_FLOAT_EQ(deck.mechanisms[0].moveSpeed, 3.0f);
  ASSERT_EQ(deck.children.size(), 1u);
  EXPECT_EQ(deck.children[0].shape, "empty");
  EXPECT_EQ(deck.children[0].collider, "trigger");
  EXPECT_EQ(deck.children[0].layer, 8);
  // The stopper refers to its elevator by the part's name, which is kept as written.
  EXPECT_EQ(lift.parts[1].mechanisms[0].elevator, "Deck");
}

TEST_F(MechanismContentTest, AnElevatorsTargetMustFollowItOnEveryRoadThatUsesIt) {
  AddPiece(LiftPiece("Test Lift", "Straight"));
  struct Case {
    nlohmann::json road;
    bool loads;
  };
  // Only what comes after the lift counts. "Straight", "Test Lift" holds the target, but ahead of
  // the lift, so it is refused just like the lift alone. In the four-piece road the leading
  // "Straight" is no help, and the one at the end makes it load.
  for (const Case& c : {Case{{"Test Lift", "Straight"}, true}, Case{{"Straight", "Curve Left", "Test Lift", "Straight"}, true},
                        Case{{"Straight", "Test Lift"}, false}, Case{{"Test Lift"}, false}}) {
    // The lift is added once before the loop and stays in the catalogue, while the road is
    // replaced in every round.
    SetLastPackRoad(c.road);
    const GameContentRead read = Parse();
    EXPECT_EQ(read.content.has_value(), c.loads) << c.road.dump() << ": " << read.error;
    if (!c.loads) {
      EXPECT_NE(read.error.find("its elevator goes to \"Straight\", which does not follow it"), std::string::npos)
          << read.error;
    }
  }
}

TEST_F(MechanismContentTest, ARoadsScriptedCarIsReadWithItsVehicleProgramAndColour) {
  const GameContentRead read = Parse();
  ASSERT_TRUE(read.content) << read.error;
  // Counts the cars found, so that the checks inside the loop can't pass merely because no road
  // had one.
  int scripted = 0;
  for (const PackContent& pack : read.content->packs)
    for (const RoadContent& road : pack.roads) {
      // Only takedown roads have a target car, and every one of them has one.
      EXPECT_EQ(road.scriptedCar.has_value(), road.levelGoal == 3) << road.name;
      if (!road.scriptedCar) continue;
      ++scripted;
      const auto& list = read.content->vehicles.vehicles;
      // Asserted, not expected, because the next line indexes the list with it.
      ASSERT_LT(road.scriptedCar->vehicleIndex, static_cast<int>(list.size()));
      // The car keeps both the vehicle's name and its place in the list, and the two must agree.
      EXPECT_EQ(list[static_cast<std::size_t>(road.scriptedCar->vehicleIndex)].name, road.scriptedCar->vehicle);
      EXPECT_FALSE(road.scriptedCar->program.empty());
    }
  EXPECT_GT(scripted, 0);
}

// One row of the table below: a single change to otherwise valid content, and the words the
// refusal must contain. Because "null" stands for removal, a row can't set a field to a JSON null.
struct Breakage {
  const char* file;     // which text: pieces.json, accessories.json or a pack's file
  const char* pointer;  // JSON pointer of the field to replace ("-" appends to a list)
  const char* value;    // its new value (JSON); "null" removes the field
  const char* message;  // what the error must say, after the file's name
};

// Joins the fixture to the table rows. Each row runs as its own test with fresh texts, so every
// refusal comes from that row's change alone.
class BrokenMechanismTest : public MechanismContentTest, public ::testing::WithParamInterface<Breakage> {};

TEST_P(BrokenMechanismTest, IsRefusedNamingFileObjectAndField) {
  const Breakage& b = GetParam();
  std::string* text = Text(b.file);
  // A row naming a file that Text doesn't know fails here instead of through a null pointer.
  ASSERT_NE(text, nullptr);
  nlohmann::json doc = nlohmann::json::parse(*text);
  // The pointers name pieces by their place among the shipped mechanism pieces.
  std::string pointer = b.pointer;
  // Swaps a name in braces for the piece's index: if Lift were piece 12,
  // "/pieces/{Lift}/parts/2/layer" would become "/pieces/12/parts/2/layer". The rows thus survive
  // pieces being added or moved.
  for (const char* piece : {"Lift Landing", "Lift", "Hammer Run"}) {
    // The closing brace is part of the key, so "{Lift}" does not match inside "{Lift Landing}" and
    // the order of the names in the loop doesn't matter.
    const std::string key = std::string("{") + piece + "}";
    // PieceIndex reads the top-level list of pieces, so names are looked up only in pieces.json.
    if (const auto at = pointer.find(key); at != std::string::npos && std::string(b.file) == "pieces.json")
      pointer.replace(at, key.size(), std::to_string(PieceIndex(doc, piece)));
  }
  // Writing through a pointer creates a key that isn't there, which is how rows bring in fields
  // such as "moveSped" that the mechanism does not have.
  const nlohmann::json::json_pointer where(pointer);
  // Removal goes through the parent, erasing the last step of the pointer as a key. That works on
  // objects only, so a "null" row must name a field and not a list entry.
  if (std::string(b.value) == "null")
    doc[where.parent_pointer()].erase(where.back());
  else
    doc[where] = nlohmann::json::parse(b.value);
  *text = doc.dump();
  const GameContentRead read = Parse();
  EXPECT_FALSE(read.content);
  // A reverse search limited to position 0 succeeds only if the error begins with the file's name.
  EXPECT_EQ(read.error.rfind(std::string(b.file) + ": ", 0), 0u) << read.error;
  EXPECT_NE(read.error.find(b.message), std::string::npos) << read.error;
}

// Accessories, parts and roads are given by index, so inserting one ahead of them in the shipped
// files means renumbering these rows. Indexes in messages count from 0, but commands in a program
// from 1, so the bad first command is "command 1". The error may name another place than the one
// changed: replacing pieces[2] of a road is reported at pieces[1], the lift that lost its target.
// For the friction curve, slip speeds 0 and 0 do not increase, and the second point, [1], is
// blamed.
INSTANTIATE_TEST_SUITE_P(
    Fields, BrokenMechanismTest,
    ::testing::Values(
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/mechanisms/0/kind", "\"catapult\"",
                 "parts[2].mechanisms[0].kind: unknown mechanism \"catapult\""},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/mechanisms/0/destroyTag", "\"Vehicle\"",
                 "parts[2].mechanisms[0].destroyTag: is not a field of an \"elevator\" mechanism"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/mechanisms/0/moveSped", "3",
                 "parts[2].mechanisms[0].moveSped: is not a field of an \"elevator\" mechanism (did you mean moveSpeed?)"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/mechanisms/0/moveSpeed", "0",
                 "parts[2].mechanisms[0].moveSpeed: must be above 0"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/body/kinematic", "false",
                 "parts[2].mechanisms[0]: an elevator's part needs a kinematic body"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/mechanisms/0/forceZone", "\"Cage\"",
                 "parts[2].mechanisms[0].forceZone: no child part \"Cage\""},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/mechanisms/0/target", "\"Moon\"",
                 "an elevator goes to \"Moon\", which is no piece"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/mechanisms/0/onVolume", "1.5",
                 "mechanisms[0].onVolume: must not be above 1"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/3/mechanisms/0/elevator", "\"Approach\"",
                 "parts[3].mechanisms[0].elevator: no part \"Approach\" with an elevator here"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/3/collider", "\"box\"",
                 "parts[3].mechanisms[0]: a stopper's part must be a trigger"},
        Breakage{"pieces.json", "/pieces/{Lift Landing}/parts/4/mechanisms/0/layers", "[3, 40]",
                 "mechanisms[0].layers[1]: expected a layer from 0 to 31"},
        Breakage{"pieces.json", "/pieces/{Hammer Run}/parts/6/body", "null",
                 "a hung part needs a part with a body two levels up to hang from"},
        Breakage{"pieces.json", "/pieces/{Hammer Run}/parts/6/children/0/children/0/mechanisms/0/axis", "[0, 0, 0]",
                 "children[0].mechanisms[0].axis: must not be zero"},
        Breakage{"pieces.json", "/pieces/{Hammer Run}/parts/6/children/0/children/0/body", "null",
                 "children[0].mechanisms[0]: a hung part needs a body"},
        Breakage{"pieces.json", "/pieces/{Lift}/parts/2/layer", "32", "parts[2].layer: expected a layer from 0 to 31"},
        Breakage{"accessories.json", "/accessories/19/parts/0/collider", "\"box\"",
                 "accessories[19].parts[0].mechanisms[0]: a destruction target's part must be a trigger"},
        Breakage{"accessories.json", "/accessories/19/parts/0/mechanisms/0/particleColor", "[1, 2, 0, 1]",
                 "mechanisms[0].particleColor[1]: expected a number from 0 to 1"},
        Breakage{"accessories.json", "/accessories/18/parts/0/mechanisms/0/flame", "\"lava\"",
                 "accessories[18].parts[0].mechanisms[0].flame: no finish named \"lava\""},
        Breakage{"accessories.json", "/accessories/18/parts/0/mechanisms/0/disable/0", "\"Lid\"",
                 "mechanisms[0].disable[0]: no child part \"Lid\""},
        Breakage{"accessories.json", "/accessories/18/parts/0/collider", "\"trigger\"",
                 "an exploder needs a solid collider to hit the ground with"},
        Breakage{"accessories.json", "/accessories/22/parts/0/mechanisms/0/maxAngularVelocity", "0",
                 "mechanisms[0].maxAngularVelocity: must be above 0"},
        Breakage{"accessories.json", "/accessories/25/parts/0/mechanisms/0/zoneColor", "[1, 1, 1]",
                 "mechanisms[0].zoneColor: expected a colour of four numbers (red, green, blue, alpha)"},
        Breakage{"accessories.json", "/accessories/25/parts/0/mechanisms/0/zoneFinish", "\"fog\"",
                 "accessories[25].parts[0].mechanisms[0].zoneFinish: no finish named \"fog\""},
        Breakage{"accessories.json", "/accessories/27/parts/0/children/2/mechanisms/0/steeringAngle", "75",
                 "children[2].mechanisms[0].steeringAngle: must turn 60 degrees or less"},
        Breakage{"accessories.json", "/accessories/27/parts/0/children/2/mechanisms/0/frictionCurve", "[[0, 900], [0, 700]]",
                 "mechanisms[0].frictionCurve[1]: slip speeds must increase along the curve"},
        Breakage{"accessories.json", "/accessories/27/parts/0/children/2/mechanisms/0/finish", "\"rubber\"",
                 "mechanisms[0].finish: no finish named \"rubber\""},
        Breakage{"accessories.json", "/accessories/27/parts/5/children",
                 R"([{"shape": "empty", "mechanisms": [{"kind": "raycastWheel", "finish": "tyre", "wheelDiameter": 0.5,
                     "wheelWidth": 0.2, "suspensionDistance": 0.2, "spring": 2000, "damp": 200,
                     "frictionCurve": [[0, 900]]}]}])",
                 "parts[5].children[0].mechanisms[0]: a wheel's mount must be a child of a part with a body"},
        Breakage{"accessories.json", "/accessories/27/parts/5/finish", "\"post\"",
                 "parts[5].mechanisms[0]: a scrolling part needs a finish with a texture"},
        Breakage{"accessories.json", "/accessories/27/parts/5/mechanisms/0/scroll", "[1]",
                 "mechanisms[0].scroll: expected 2 numbers"},
        Breakage{"pieces.json", "/finishes/hazard/texture", "\"plaid\"", "finishes.hazard.texture: unknown pattern \"plaid\""},
        Breakage{"pieces.json", "/finishes/hazard/textureScale", "[0, 1]", "finishes.hazard.textureScale: must be above 0 both ways"},
        Breakage{"accessories.json", "/accessories/27/parts/2/mechanisms/0/changeSpeed", "0",
                 "parts[2].mechanisms[0].changeSpeed: must be above 0"},
        Breakage{"accessories.json", "/accessories/27/parts/2/mechanisms/0/property", "\"\"",
                 "parts[2].mechanisms[0].property"},
        Breakage{"accessories.json", "/accessories/3/parts/0/collider", "\"none\"",
                 "accessories[3].parts[0].mechanisms[0]: a knock needs a solid collider to be struck"},
        Breakage{"accessories.json", "/accessories/3/parts/0/mechanisms/0/pitchMax", "0",
                 "mechanisms[0].pitchMax: must be above 0"},
        Breakage{"accessories.json", "/accessories/0/parts/2/mechanisms/0/blinkSpeed", "0",
                 "accessories[0].parts[2].mechanisms[0].blinkSpeed: must be above 0"},
        Breakage{"accessories.json", "/accessories/0/parts/2/mechanisms/0/emissionColor", "[1, 1.5, 0, 1]",
                 "mechanisms[0].emissionColor[1]: expected a number from 0 to 1"},
        Breakage{"accessories.json", "/accessories/0/parts/2/mechanisms/0/flame", "\"flame\"",
                 "mechanisms[0].flame: is not a field of a \"blink\" mechanism"},
        Breakage{"packs/04_pack4.json", "/roads/4/scriptedCar/vehicle", "\"Tractor\"",
                 "roads[4].scriptedCar.vehicle: no vehicle named \"Tractor\""},
        Breakage{"packs/04_pack4.json", "/roads/4/scriptedCar/program", "\"0,1,x,0:\"",
                 "roads[4].scriptedCar.program: command 1 (\"0,1,x,0\") is not type,amount,time,programType"},
        Breakage{"packs/04_pack4.json", "/roads/4/scriptedCar/program", "\"\"",
                 "roads[4].scriptedCar.program: the scripted car's program has no command"},
        Breakage{"packs/04_pack4.json", "/roads/4/scriptedCar", "null",
                 "roads[4].scriptedCar: a takedown road needs a scripted car to take down"},
        Breakage{"packs/04_pack4.json", "/roads/4/accessories/1", "-1", "roads[4].scriptedCar: no spawner on the road starts it"},
        Breakage{"packs/04_pack4.json", "/roads/1/accessories/0", "\"Getaway Start\"",
                 "roads[1].accessories: a spawner on the road has no scripted car to start"},
        Breakage{"packs/04_pack4.json", "/roads/0/pieces/2", "\"Straight\"",
                 "roads[0].pieces[1]: its elevator goes to \"Lift Landing\", which does not follow it on this road"}));

}  // namespace
}  // namespace voltrix
