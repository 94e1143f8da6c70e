/*
 * Checks the text forms of numbers, programs and solution records in both directions, and the JSON
 * report built on them. Tables drive the number and program reading cases, a randomized test
 * covers the round trip, and one test repeats the writing and reading under a locale with a
 * decimal comma. Error cases compare the exact reason text, so rewording a message in the reader
 * means changing it here too.
 */
#include <clocale>
#include <locale>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/util/number_text.h"
#include "platform/util/random.h"
#include "programs/program_report.h"
#include "programs/program_text.h"

namespace voltrix {
namespace {

TEST(ProgramText, WritesEveryCommandWithItsClosingColon) {
  EXPECT_EQ(WriteProgram({}), "");
  EXPECT_EQ(WriteProgram({{0, 1.0f, 3.0f, 0}, {2, 0.66f, 1.5f, 3}}), "0,1,3,0:2,0.66,1.5,3:");
  // The product is a float that is not exactly -0.33; seven significant digits hide the
  // difference.
  EXPECT_EQ(WriteProgram({{1, -1.0f * 0.33f, 0.02f, 2}}), "1,-0.33,0.02,2:");
}

struct NumberCase {
  float value;
  const char* text;
};

class ProgramNumberForm : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ProgramNumberForm, UsesTheGeneralSevenDigitForm) {
  EXPECT_EQ(FormatProgramNumber(GetParam().value), GetParam().text);
}

// Covers both sides of each switch to exponent form: 0.0001 stays plain and 0.00001 does not,
// 9999999 stays plain and 10000000 does not. One third shows the cut at seven digits, and negative
// zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Forms, ProgramNumberForm,
    ::testing::Values(NumberCase{3.0f, "3"}, NumberCase{2.5f, "2.5"},
                      NumberCase{1.0f * 0.33f, "0.33"}, NumberCase{1.0f * 0.66f, "0.66"},
                      NumberCase{-0.66f, "-0.66"}, NumberCase{0.1f, "0.1"},
                      NumberCase{1.0f / 3.0f, "0.3333333"}, NumberCase{0.0001f, "0.0001"},
                      NumberCase{0.00001f, "1E-05"}, NumberCase{9999999.0f, "9999999"},
                      NumberCase{10000000.0f, "1E+07"}, NumberCase{-0.0f, "0"}));

// `commands` holds what must be read before the stop, and `errorReason` is compared only when
// `errorPiece` is not 0.
struct ReadCase {
  const char* text;
  CarProgramList commands;
  int errorPiece;  // 0: the read completes
  const char* errorReason;
};

class ProgramReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProgramReading, ReadsPiecesUntilTheFirstBadOne) {
  const ReadCase& c = GetParam();
  const ProgramRead read = ReadProgram(c.text);
  EXPECT_EQ(read.commands, c.commands);
  if (c.errorPiece == 0) {
    // The message is built only if the check fails, which means an error is present, so the
    // dereference is valid.
    EXPECT_FALSE(read.error) << read.error->Describe();
  } else {
    // An ASSERT, because the lines below dereference the optional and must not run when it is
    // empty.
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->piece, c.errorPiece);
    EXPECT_EQ(read.error->reason, c.errorReason);
  }
}

// The command that "0,1,3,0:" reads as.
const CarProgram kFull{0, 1.0f, 3.0f, 0};

// Some cases look alike but fail for different reasons. "0,1,3,:" has four fields, as the empty
// last one counts, so it fails on field 4 and not on the count. In "0,1;5,3,0:" the ";" separates
// nothing here, which leaves "1;5" as the amount. 1e40 is beyond the range of a float, and a space
// before a number is refused.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ProgramReading,
    ::testing::Values(
        ReadCase{"", {}, 0, ""}, ReadCase{":::", {}, 0, ""}, ReadCase{"0,1,3,0:", {kFull}, 0, ""},
        ReadCase{"0,1,3,0", {kFull}, 0, ""}, ReadCase{"::0,1,3,0::", {kFull}, 0, ""},
        ReadCase{"0,1,3,0,extra,fields:", {kFull}, 0, ""},
        ReadCase{"0,1,3,0:2,0.5", {kFull}, 2, "has 2 fields, needs 4"},
        ReadCase{"0,1,3,0:2,0.5:0,1,3,0:", {kFull}, 2, "has 2 fields, needs 4"},
        ReadCase{"0,1,3,0::5:", {kFull}, 2, "has 1 field, needs 4"},
        ReadCase{"x,1,3,0:", {}, 1, "field 1 (type) is not an integer"},
        ReadCase{"0,1;5,3,0:", {}, 1, "field 2 (amount) is not a number"},
        ReadCase{"0,1,3s,0:", {}, 1, "field 3 (time) is not a number"},
        ReadCase{"0,1,3,0.5:", {}, 1, "field 4 (programType) is not an integer"},
        ReadCase{"0,1,3,:", {}, 1, "field 4 (programType) is not an integer"},
        ReadCase{"0,1,1e40,0:", {}, 1, "field 3 (time) is not a number"},
        ReadCase{"0,1,3,0:0, 1,3,0:", {kFull}, 2, "field 2 (amount) is not a number"},
        // No range checks: unknown controls and table entries are kept as they are.
        ReadCase{"7,-2.5,1E-05,99:", {{7, -2.5f, 0.00001f, 99}}, 0, ""},
        ReadCase{"-1,0,0,-3:", {{-1, 0.0f, 0.0f, -3}}, 0, ""}));

TEST(ProgramText, ReadErrorNamesThePieceAndItsText) {
  const ProgramRead read = ReadProgram("0,1,3,0:2,0.5");
  ASSERT_TRUE(read.error);
  EXPECT_EQ(read.error->Describe(), "piece 2 \"2,0.5\": has 2 fields, needs 4");
}

// Types and program types must come back exactly. Amounts and times are compared with their own
// re-read text instead, since a float can need nine digits to survive a round trip unchanged.
TEST(ProgramText, WritingThenReadingKeepsEveryFieldToSevenDigits) {
  Random random(1234);
  for (int round = 0; round < 200; ++round) {
    CarProgramList program;
    const int length = random.Range(0, 12);
    for (int i = 0; i < length; ++i) {
      // Types from -2 up include values that drive no control, which the reader has to keep. The
      // 1e-5 factor shrinks some times to at most about 0.0002, so that the exponent form used
      // below 0.0001 turns up as well.
      program.push_back({random.Range(-2, 5), random.Range(-2.0f, 2.0f),
                         random.Range(0.0f, 20.0f) * (random.Range(0, 3) == 0 ? 1e-5f : 1.0f),
                         random.Range(0, 8)});
    }
    const ProgramRead read = ReadProgram(WriteProgram(program));
    ASSERT_FALSE(read.error);
    // Stops the test on a size mismatch, before the loop indexes both lists.
    ASSERT_EQ(read.commands.size(), program.size());
    for (std::size_t i = 0; i < program.size(); ++i) {
      EXPECT_EQ(read.commands[i].type, program[i].type);
      EXPECT_EQ(read.commands[i].programType, program[i].programType);
      // Back as the nearest float of the 7-digit text, and stable from then on.
      EXPECT_EQ(read.commands[i].amount, *ParseFloat(FormatGeneral(program[i].amount)));
      EXPECT_EQ(read.commands[i].time, *ParseFloat(FormatGeneral(program[i].time)));
    }
    EXPECT_EQ(WriteProgram(read.commands), WriteProgram(program));
  }
}

// A C++ locale that writes "2,5" and groups thousands, as a German device would.
struct CommaPunct : std::numpunct<char> {
  // Under this facet a locale-aware stream would write 1234.5 as "1.234,5", and the added comma
  // would split one field into two. The "\3" below is the character with value 3, meaning groups
  // of three digits.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// The expected texts are written before the locale changes and compared after it. The checks in
// between are EXPECTs, so a failure still reaches the lines that restore the locale.
TEST(ProgramText, SameTextWhateverTheProcessLocale) {
  const CarProgramList program{{0, 0.66f, 2.5f, 0}, {1, -1.0f, 1234.5f, 2}, {2, 0.33f, 1e-5f, 3}};
  const std::string plain = WriteProgram(program);
  const std::string record = WriteSolutionRecord("Rover", 3, 1234.5f, plain);
  // The new locale owns the facet and deletes it. Being built from a facet, it has no name, so
  // making it global leaves the C library's locale alone; that is why setlocale is called
  // separately below.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  // Whichever of these the machine has also changes the C library's decimal point.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
    if (std::setlocale(LC_ALL, name)) break;
  EXPECT_EQ(WriteProgram(program), plain);
  EXPECT_EQ(plain, "0,0.66,2.5,0:1,-1,1234.5,2:2,0.33,1E-05,3:");
  EXPECT_EQ(WriteSolutionRecord("Rover", 3, 1234.5f, plain), record);
  EXPECT_EQ(ReadProgram(plain).commands, ReadProgram(plain).commands);
  EXPECT_EQ(ReadProgram(plain).commands.size(), 3u);
  EXPECT_FALSE(ReadProgram(plain).error);
  EXPECT_EQ(ReadProgram("2,0.5,1.5,3:").commands, (CarProgramList{{2, 0.5f, 1.5f, 3}}));
  // Both locales are process-wide, so without these two lines the tests that run afterwards would
  // inherit the decimal comma.
  std::setlocale(LC_ALL, previousC.c_str());
  std::locale::global(previous);
}

TEST(SolutionText, RecordHasTheTimeInTwoDecimals) {
  EXPECT_EQ(WriteSolutionRecord("Rover", 3, 12.3f, "0,1,3,0:"), "Rover;3;12.30;0,1,3,0:");
  // An empty program still leaves the closing ";", so the record keeps the four fields a reader
  // needs.
  EXPECT_EQ(WriteSolutionRecord("Rover", 1, 7.0f, ""), "Rover;1;7.00;");
  EXPECT_EQ(AutoSaveRecord("Rover", "0,1,3,0:"), "Rover;-;-;0,1,3,0:");
  EXPECT_TRUE(IsAutoSaveRecord("Rover;-;-;0,1,3,0:"));
  EXPECT_FALSE(IsAutoSaveRecord("Rover;3;12.30;0,1,3,0:"));
}

TEST(SolutionText, ReadsFourFieldsAndStopsAtBadNumbers) {
  const SolutionRead good = ReadSolutionRecord("Rover;3;12.30;0,1,3,0:");
  ASSERT_TRUE(good.record);
  EXPECT_EQ(good.record->vehicle, "Rover");
  EXPECT_EQ(good.record->commands, 3);
  // Exact equality is meant: "12.30" has to read as the same float as the literal.
  EXPECT_EQ(good.record->time, 12.3f);
  EXPECT_EQ(good.record->program, "0,1,3,0:");

  struct Bad {
    const char* record;
    const char* reason;
  };
  // The empty record counts as one empty field, hence "has 1 field". The auto-save record is
  // refused at field 2, before its time is judged.
  for (const Bad& bad : {Bad{"Rover;3;12.30", "has 3 fields, needs 4"},
                         Bad{"", "has 1 field, needs 4"},
                         Bad{"Rover;three;12.30;", "field 2 (commands) is not an integer"},
                         Bad{"Rover;3;12,30;", "field 3 (time) is not a number"},
                         Bad{"Rover;-;-;0,1,3,0:", "field 2 (commands) is not an integer"}}) {
    const SolutionRead read = ReadSolutionRecord(bad.record);
    EXPECT_FALSE(read.record) << bad.record;
    ASSERT_TRUE(read.error) << bad.record;
    EXPECT_EQ(read.error->reason, bad.reason) << bad.record;
  }
}

TEST(SolutionText, StoredSolutionsSplitAndJoinAtUnderscores) {
  EXPECT_TRUE(SplitSolutions("").empty());
  // A leading "_" makes the first piece empty, and then the rest of the text is dropped too.
  EXPECT_TRUE(SplitSolutions("_Rover;3;1.00;0,1,3,0:").empty());
  EXPECT_EQ(SplitSolutions("Rover;3;1.00;0,1,3,0:"),
            (std::vector<std::string>{"Rover;3;1.00;0,1,3,0:"}));
  const std::vector<std::string> two{"Rover;3;1.00;0,1,3,0:", "Van;1;2.50;2,1,1,3:"};
  EXPECT_EQ(JoinSolutions(two), "Rover;3;1.00;0,1,3,0:_Van;1;2.50;2,1,1,3:");
  EXPECT_EQ(SplitSolutions(JoinSolutions(two)), two);
  EXPECT_EQ(JoinSolutions({}), "");
  // A trailing "_" leaves an empty last record; it is still one record of its own.
  EXPECT_EQ(SplitSolutions("a;1;1.00;_").size(), 2u);
}

TEST(ProgramReportJson, DescribesCommandsTextAndError) {
  const nlohmann::json ok = nlohmann::json::parse(ProgramReport("::0,1,3,0::2,0.66,1.5,3"));
  ASSERT_EQ(ok["commands"].size(), 2u);
  EXPECT_EQ(ok["commands"][0], nlohmann::json::parse(R"({"type":0,"amount":1,"time":3,"programType":0})"));
  // Holds as a double because the report carries the digits "0.66"; the float widened to double
  // would be about 0.66000003.
  EXPECT_EQ(ok["commands"][1]["amount"].get<double>(), 0.66);
  EXPECT_EQ(ok["text"], "0,1,3,0:2,0.66,1.5,3:");
  EXPECT_TRUE(ok["error"].is_null());
  // Compares the raw text, which pins the key order and spacing that parsing would hide.
  EXPECT_EQ(ProgramReport("0,1,3,0:"),
            "{\"commands\": [{\"type\":0,\"amount\":1,\"time\":3,\"programType\":0}], "
            "\"text\": \"0,1,3,0:\", \"error\": null}");

  // The third piece is a valid command but stands after the bad one, so it must not appear.
  const nlohmann::json stopped = nlohmann::json::parse(ProgramReport("0,1,3,0:2,0.5:1,1,1,1"));
  EXPECT_EQ(stopped["commands"].size(), 1u);
  EXPECT_EQ(stopped["text"], "0,1,3,0:");
  EXPECT_EQ(stopped["error"], "piece 2 \"2,0.5\": has 2 fields, needs 4");

  // A lower-case "1e7" is accepted on input and comes back in the written form "1E+07".
  const nlohmann::json tiny = nlohmann::json::parse(ProgramReport("0,1E-05,1e7,0"));
  EXPECT_EQ(tiny["text"], "0,1E-05,1E+07,0:");
  EXPECT_FLOAT_EQ(tiny["commands"][0]["time"].get<float>(), 1e7f);
}

TEST(ProgramReportJson, ArbitraryBytesStillGiveValidJson) {
  // Piece 1 is the four bytes before the ":". The quote, the backslash and the control character
  // need JSON escapes, and 0xff cannot occur in UTF-8. The explicit length sets how many bytes are
  // taken.
  const std::string report = ProgramReport(std::string("\"\\\xff\x01:0,1,3,0", 10));
  // parse throws on malformed JSON, so getting past this line is itself part of the check.
  const nlohmann::json parsed = nlohmann::json::parse(report);
  EXPECT_TRUE(parsed["commands"].empty());
  EXPECT_NE(parsed["error"].get<std::string>().find("piece 1"), std::string::npos);
}

}  // namespace
}  // namespace voltrix
