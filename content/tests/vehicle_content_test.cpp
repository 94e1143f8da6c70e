// The vehicle content: the shipped catalogue is whole, and bad content is named precisely.
#include <cctype>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content/program_content.h"
#include "content/vehicle_content.h"

namespace voltrix {
namespace {

// Both the catalogue test and the spoiled cases read this file, so an edit to the shipped data can
// affect either.
const std::filesystem::path kFile = ContentFolder() / "vehicles.json";

// Counts the shipped vehicles by how they unlock and collects the class numbers in a set, so six
// vehicles of one class would not do: each of the six classes needs at least one vehicle.
TEST(VehicleContent, ShippedCatalogueCoversEveryClassWithOpenAwardAndPackVehicles) {
  const VehicleContentRead read = LoadVehicleContent(kFile);
  ASSERT_TRUE(read.content) << read.error;
  const VehicleContent& c = *read.content;
  EXPECT_GE(c.vehicles.size(), 8u);
  ASSERT_EQ(c.vehicletypes.size(), 6u);
  std::set<int> classes;
  int open = 0, byAwards = 0, byPack = 0;
  for (const VehicleEntryContent& v : c.vehicles) {
    classes.insert(v.type);
    // The achievement text is looked at first, so a vehicle that has both a text and an award
    // count is counted under byPack alone.
    if (!v.howToUnlock.empty()) byPack += 1;
    else if (v.starUnlockAmount > 0) byAwards += 1;
    else open += 1;
    EXPECT_FALSE(v.model.parts.empty()) << v.name;
  }
  EXPECT_EQ(classes.size(), 6u);
  EXPECT_GE(open, 1);
  EXPECT_GE(byAwards, 1);
  EXPECT_GE(byPack, 1);
  // Handling really differs from class to class.
  std::set<float> speeds, torques;
  // The sets drop equal values, so two classes sharing a top speed would leave five speeds and
  // fail the size check below.
  for (const VehicleClassContent& s : c.vehicletypes) {
    speeds.insert(s.maxSpeed);
    torques.insert(s.maxMotorTorque);
  }
  EXPECT_EQ(speeds.size(), 6u);
  EXPECT_EQ(torques.size(), 6u);
}

// The unnamed namespace keeps this struct apart from the one of the same name in the program
// content test. `what` also becomes the test's name, `spoil` changes the parsed JSON in place, and
// `error` is the complete message, file name included.
struct BadCase {
  const char* what;
  std::function<void(nlohmann::json&)> spoil;
  const char* error;
};

class BadVehicleContent : public ::testing::TestWithParam<BadCase> {};

// Spoils the shipped catalogue rather than a small sample, so the expected messages depend on its
// order and names: moving Thunder away from index 1, for instance, breaks the first case.
TEST_P(BadVehicleContent, NamesTheFileTheObjectAndTheField) {
  std::ifstream in(kFile);
  nlohmann::json root = nlohmann::json::parse(in);
  // Each case parses the file afresh, so one case's damage never reaches another. Assigning to a
  // key that is absent adds it, which is how the misspelt fields get in.
  GetParam().spoil(root);
  // The changed tree is turned back into text so that it takes the same route through the parser
  // as a real file.
  const VehicleContentRead read = ParseVehicleContent(root.dump(), "vehicles.json");
  EXPECT_FALSE(read.content);
  EXPECT_EQ(read.error, GetParam().error);
}

// Messages carry the vehicle's name in brackets once that name has been accepted; errors about the
// name itself, and about unknown fields, give only the index. The count 4294967297 is 2^32 + 1,
// which would turn into 1 if cut to 32 bits, so it must be refused before narrowing.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, BadVehicleContent,
    ::testing::Values(
        BadCase{"unknown class", [](nlohmann::json& j) { j["vehicles"][1]["type"] = "truck"; },
                "vehicles.json: vehicles[1] (Thunder).type: \"truck\" is not a vehicle class (muscle, offroad, "
                "van, sedan, utility, super)"},
        BadCase{"brake that speeds up", [](nlohmann::json& j) { j["vehicletypes"][2]["maxBrake"] = 40; },
                "vehicles.json: vehicletypes[2].maxBrake: must be below 0, so that braking opposes motion"},
        BadCase{"classes out of order", [](nlohmann::json& j) { j["vehicletypes"][0]["type"] = "van"; },
                "vehicles.json: vehicletypes[0].type: expected \"muscle\": the table is in class order"},
        BadCase{"missing part field", [](nlohmann::json& j) { j["vehicles"][0]["model"]["parts"][2].erase("size"); },
                "vehicles.json: vehicles[0] (Bolt).model.parts[2].size: missing"},
        BadCase{"unknown finish", [](nlohmann::json& j) { j["vehicles"][3]["model"]["parts"][0]["finish"] = "gold"; },
                "vehicles.json: vehicles[3] (Hauler).model.parts[0].finish: \"gold\" is neither paint nor a finish "
                "of the finishes table"},
        BadCase{"name with separator", [](nlohmann::json& j) { j["vehicles"][0]["name"] = "Bolt_2"; },
                "vehicles.json: vehicles[0].name: must be a non-empty text without \";\" or \"_\""},
        BadCase{"twice the same name", [](nlohmann::json& j) { j["vehicles"][1]["name"] = "Bolt"; },
                "vehicles.json: vehicles[1].name: \"Bolt\" is already the name of another vehicle"},
        BadCase{"friction that pushes", [](nlohmann::json& j) { j["tuning"]["dynamicFriction"] = 1; },
                "vehicles.json: tuning.dynamicFriction: must be below 0, so that friction opposes the slip"},
        BadCase{"curve going back", [](nlohmann::json& j) { j["tuning"]["frictionCurve"][2][0] = 0.1; },
                "vehicles.json: tuning.frictionCurve[2]: slip speeds must increase along the curve"},
        BadCase{"pitch the wrong way round", [](nlohmann::json& j) { j["vehicles"][4]["maxPitch"] = 0.1; },
                "vehicles.json: vehicles[4] (Cruiser).maxPitch: must be above minPitch"},
        BadCase{"colour out of range", [](nlohmann::json& j) { j["vehicles"][5]["defaultColor"][1] = 2; },
                "vehicles.json: vehicles[5] (Pebble).defaultColor[1]: expected a number from 0 to 1"},
        // Once only the level files refused these; every file does now.
        BadCase{"mass beyond the float range", [](nlohmann::json& j) { j["tuning"]["mass"] = 1e39; },
                "vehicles.json: tuning.mass: must be a finite number"},
        BadCase{"model that is a list", [](nlohmann::json& j) { j["vehicles"][0]["model"] = nlohmann::json::array(); },
                "vehicles.json: vehicles[0] (Bolt).model: expected an object"},
        BadCase{"count beyond an int", [](nlohmann::json& j) { j["vehicles"][0]["starUnlockAmount"] = 4294967297LL; },
                "vehicles.json: vehicles[0] (Bolt).starUnlockAmount: must be a whole number from 0 up to 2147483647"},
        BadCase{"misspelt field", [](nlohmann::json& j) { j["tuning"]["masss"] = 1; },
                "vehicles.json: tuning.masss: unknown field (did you mean mass?)"},
        BadCase{"misspelt part field", [](nlohmann::json& j) { j["vehicles"][2]["model"]["parts"][0]["rotaton"] = {0, 0, 0}; },
                "vehicles.json: vehicles[2].model.parts[0].rotaton: unknown field (did you mean rotation?)"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
      // GoogleTest wants parameter names that are unique and free of spaces, so "brake that speeds
      // up" becomes "brake_that_speeds_up". Two descriptions must not become equal after this
      // replacement.
      std::string name = info.param.what;
      // The cast matters because isalnum is undefined for negative values, which a plain char may
      // hold.
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(VehicleContent, UnreadableAndMalformedFilesSaySo) {
  EXPECT_EQ(LoadVehicleContent("/nonexistent/vehicles.json").error, "/nonexistent/vehicles.json: cannot be read");
  // The lone brace is one character, so the error falls at column 2, where the text ends. The next
  // case is valid JSON and is refused only because its top level is a list.
  EXPECT_EQ(ParseVehicleContent("{", "v.json").error, "v.json: (top): not valid JSON (line 1, column 2)");
  EXPECT_EQ(ParseVehicleContent("[]", "v.json").error, "v.json: (top): expected an object");
}

}  // namespace
}  // namespace voltrix
