// Programs typed into the road editor: the command list in words and the program text both read
// to the text the game runs, and what the program editor could not make is refused by command.
#include "levels/typed_program.h"

#include <gtest/gtest.h>

#include "content/content_loader.h"

namespace voltrix {
namespace {

// The game content is loaded once for the whole suite and shared by its tests, which only read it.
class TypedProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const GameContentRead read = LoadGameContent();
    ASSERT_TRUE(read.content) << read.error;
    content = new GameContent(*read.content);
  }
  static void TearDownTestSuite() { delete content; }
  static GameContent* content;
};
GameContent* TypedProgramTest::content = nullptr;

// In program text a command is four fields closed by a colon: the second is the signed strength,
// the third the seconds and the last the type's number. "Left 66% 0.5" becomes "1,-0.66,0.5,2:".
TEST_F(TypedProgramTest, WordsAndTextReadToTheProgramTheGameRuns) {
  struct Case {
    const char* typed;
    const char* text;
    int commands;
  };
  // Between them the cases cover commas, semicolons and line breaks as separators, empty lines,
  // lower case, and a missing strength, which reads as full.
  const Case cases[] = {
      {"Forward 2", "0,1,2,0:", 1},
      {"forward 100% 2s", "0,1,2,0:", 1},
      {"Forward 2, Left 66% 0.5; Brake 33% 1s", "0,1,2,0:1,-0.66,0.5,2:2,0.33,1,3:", 3},
      {"Forward 2\nRight 1\n\n", "0,1,2,0:1,1,1,1:", 2},
      {"Reverse 1.5", "0,-1,1.5,4:", 1},
      {"0,1,2,0:1,-0.66,0.5,2:", "0,1,2,0:1,-0.66,0.5,2:", 2},
      {"  0,1,2,0:  ", "0,1,2,0:", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedProgram read = ReadTypedProgram(c.typed, content->programs);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.commands, c.commands);
  }
}

// Refusal is all or nothing: the error names the faulty command and the text stays empty, even
// when an earlier command was good, as in "Forward 2, Left 50% 1".
TEST_F(TypedProgramTest, WhatTheEditorCannotMakeIsRefusedNamingTheCommand) {
  struct Case {
    const char* typed;
    const char* says;
  };
  const Case cases[] = {
      {"", "the program has no command"},
      {" , ;", "the program has no command"},
      {"Fly 2", "command 1 \"Fly 2\": no command type \"Fly\" (Forward, Right, Left, Brake, Reverse)"},
      {"Forward 2, Left 50% 1", "command 2 \"Left 50% 1\": the strength is 33%, 66% or 100%"},
      {"Reverse 33% 1", "\"Reverse\" has no strength to choose"},
      {"Forward", "expected a type, a strength (33%, 66%, 100%) and seconds"},
      {"Forward 2 3", "expected a type"},
      {"Forward 0", "command 1 lasts outside 0..10 s"},
      {"Brake 11", "command 1 lasts outside 0..10 s"},
      {"0,1,2", "has 3 fields, needs 4"},
      {"0,0.5,2,0:", "command 1 is not one the editor can make with \"Forward\""},
      {"0,1,2,9:", "command 1 names no command type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedProgram read = ReadTypedProgram(c.typed, content->programs);
    // Only a part of the message is compared, so the wording around it may change.
    EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    EXPECT_EQ(read.text, "");
  }
}

// Turns each shipped solution into words and back, which must give exactly the same program text.
TEST_F(TypedProgramTest, EveryReferenceSolutionReadsBackFromItsCommandList) {
  for (const PackContent& pack : content->packs)
    for (const RoadContent& road : pack.roads) {
      SCOPED_TRACE(road.name);
      const std::string words = CommandListOf(road.reference.program, content->programs);
      // Program text contains colons and the word form does not, so this proves the program was
      // really translated and not handed back as it was.
      EXPECT_EQ(words.find(':'), std::string::npos) << words;
      const TypedProgram read = ReadTypedProgram(words, content->programs);
      EXPECT_EQ(read.error, "");
      EXPECT_EQ(read.text, road.reference.program);
    }
  EXPECT_EQ(CommandListOf("0,1,2,0:1,-0.66,0.5,2:", content->programs), "Forward 100% 2s, Left 66% 0.5s");
  // Text that is not a program comes back unchanged.
  EXPECT_EQ(CommandListOf("junk", content->programs), "junk");
}

}  // namespace
}  // namespace voltrix
