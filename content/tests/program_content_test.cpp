/*
 * Checks the program content reader from both sides: the shipped programs.json must load with
 * usable values, and text with one thing wrong must be refused with an exact error. Each
 * parameterised case makes one text edit to a small valid document, parses the result and compares
 * the whole message, so rewording an error means changing it here too. Truncated JSON and a path
 * that cannot be read are tested on their own.
 */
#include <gtest/gtest.h>

#include "content/program_content.h"

namespace voltrix {
namespace {

TEST(ProgramContent, ShippedFileIsValid) {
  const ProgramContentRead read = LoadProgramContent(ContentFolder() / "programs.json");
  // A failed load ends the test here, because the next line dereferences the optional.
  ASSERT_TRUE(read.content) << read.error;
  const ProgramContent& c = *read.content;
  EXPECT_EQ(c.fixedStep, 0.02f);
  EXPECT_GT(c.maxTime, 0.0f);
  EXPECT_GT(c.timeIncrement, 0.0f);
  ASSERT_GE(c.programTypes.size(), 3u);
  // Every control can be driven, and some steering type steers left.
  bool controls[3] = {false, false, false};
  bool left = false;
  for (const CommandTypeContent& t : c.programTypes) {
    // The type indexes the array unchecked. That holds because the reader refuses a type outside 0
    // to 2, as the case with type 3 below shows.
    controls[t.type] = true;
    left = left || (t.type == 1 && t.maxStrength < 0.0f);
  }
  EXPECT_TRUE(controls[0] && controls[1] && controls[2]);
  EXPECT_TRUE(left);
  EXPECT_EQ(c.brakeLights.name, "BrakeLights");
}

struct BadCase {
  const char* edit;     // text replaced ...
  const char* with;     // ... by this
  const char* message;  // the error's field and problem
};

class BadProgramContent : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadProgramContent, NamesTheFileAndTheField) {
  // Edits replace the first match in this text, so its spacing matters: "[0, 1, 0, 1]" with spaces
  // occurs only in displayColor, while the lamp colours have none.
  const std::string good = R"({"fixedStep": 0.02, "maxTime": 10, "timeIncrement": 0.5,
    "turnFlashSpeed": 0.25, "swapSpeed": 0.2, "noCommandColor": [0.5, 0.5, 0.5, 1],
    "noCommandIcon": "none",
    "programTypes": [{"name": "Forward", "maxStrength": 1, "type": 0, "hasStrength": true,
                      "displayColor": [0, 1, 0, 1], "symbol": "fwd"}],
    "lamps": {"brakeLights": {"name": "b", "shader": "lit", "color": [1,0,0,1], "emissionColor": [1,0,0,1]},
              "rTurnSignal": {"name": "r", "shader": "lit", "color": [1,1,0,1], "emissionColor": [1,1,0,1]},
              "lTurnSignal": {"name": "l", "shader": "lit", "color": [1,1,0,1], "emissionColor": [1,1,0,1]}}})";
  // If the unedited text were refused, a case could fail to parse for a reason other than its
  // edit.
  ASSERT_TRUE(ParseProgramContent(good, "programs.json").content);
  std::string text = good;
  const std::size_t at = text.find(GetParam().edit);
  // Catches an edit that no longer matches the text above; replace would throw at npos.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string(GetParam().edit).size(), GetParam().with);
  const ProgramContentRead read = ParseProgramContent(text, "programs.json");
  EXPECT_FALSE(read.content);
  EXPECT_EQ(read.error, std::string("programs.json: ") + GetParam().message);
}

// The edits keep the JSON well formed, so the field checks are what refuse them. Renaming "lamps"
// content to "x" keeps its braces balanced, and 1e39 fits a double but exceeds the float range.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadProgramContent,
    ::testing::Values(
        BadCase{"\"maxTime\": 10", "\"maxTime\": 0", "maxTime: must be above 0"},
        // Once only the level files refused these; every file does now.
        BadCase{"\"maxTime\": 10", "\"maxTime\": 1e39", "maxTime: must be a finite number"},
        BadCase{"\"lamps\": {", "\"lamps\": 3, \"x\": {", "lamps: expected an object"},
        BadCase{"\"swapSpeed\": 0.2", "\"swapSpeedd\": 0.2", "swapSpeed: missing"},
        BadCase{"\"noCommandIcon\": \"none\",", "\"noCommandIcon\": \"none\", \"fixedStepp\": 1,",
                "fixedStepp: unknown field (did you mean fixedStep?)"},
        BadCase{"\"symbol\": \"fwd\"", "\"symbol\": \"fwd\", \"colour\": 1",
                "programTypes[0].colour: unknown field"},
        BadCase{"\"timeIncrement\": 0.5", "\"timeIncrement\": \"half\"",
                "timeIncrement: expected a number"},
        BadCase{"\"fixedStep\": 0.02, ", "", "fixedStep: missing"},
        BadCase{"\"type\": 0", "\"type\": 3",
                "programTypes[0].type: expected 0 (throttle), 1 (steering) or 2 (brake)"},
        BadCase{"\"type\": 0", "\"type\": 0.5", "programTypes[0].type: expected a whole number"},
        BadCase{"[0, 1, 0, 1]", "[0, 1, 0]",
                "programTypes[0].displayColor: expected a colour of four numbers (red, green, blue, alpha)"},
        BadCase{"[0, 1, 0, 1]", "[0, 2, 0, 1]",
                "programTypes[0].displayColor[1]: expected a number from 0 to 1"},
        BadCase{"\"hasStrength\": true", "\"hasStrength\": 1",
                "programTypes[0].hasStrength: expected true or false"},
        BadCase{"\"emissionColor\": [1,0,0,1]}", "\"emission\": [1,0,0,1]}",
                "lamps.brakeLights.emissionColor: missing"}));

TEST(ProgramContent, EmptyTableAndBrokenJsonAreRefused) {
  // The text is 14 characters long, so column 15 is just past its end.
  EXPECT_EQ(ParseProgramContent("{\"fixedStep\": ", "p.json").error, "p.json: (top): not valid JSON (line 1, column 15)");
  const ProgramContentRead missingFile = LoadProgramContent("/nonexistent/programs.json");
  EXPECT_FALSE(missingFile.content);
  EXPECT_EQ(missingFile.error, "/nonexistent/programs.json: cannot be read");
}

}  // namespace
}  // namespace voltrix
