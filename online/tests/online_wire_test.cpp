/*
 * Checks the text formats exchanged with the online services: the daily reply, the opponent's run,
 * the upload and request forms, and the names of roads and racers. Tables of good and bad input go
 * through the readers, and what the writers produce is read back and compared. The functions are
 * called directly, without a server. The one state shared between tests is the C locale, which a
 * single test changes and then restores.
 */
#include "online/online_wire.h"

#include <gtest/gtest.h>

#include <clocale>

namespace voltrix {
namespace {

TEST(ServiceRoadNameTest, RemovesEveryApostropheAndNothingElse) {
  EXPECT_EQ(ServiceRoadName("Sam's Jump"), "Sams Jump");
  EXPECT_EQ(ServiceRoadName("'Round the 'Bend'"), "Round the Bend");
  EXPECT_EQ(ServiceRoadName("First Drive"), "First Drive");
  EXPECT_EQ(ServiceRoadName("''"), "");
}

TEST(DailyReplyTest, ReadsTheRoadIndexAndTheIdentifier) {
  struct Case {
    const char* text;
    std::optional<DailyChallengeReply> reply;
    const char* reason;
  };
  // The index must be digits alone: a sign, a space, a fraction or a number too large for an int
  // is refused. "7;" still has two fields, the second one empty, so it reads with an empty
  // identifier.
  const Case cases[] = {
      {"0;17:12", DailyChallengeReply{0, "17:12"}, ""},
      {"31;5:3;ignored;fields", DailyChallengeReply{31, "5:3"}, ""},
      {"7;", DailyChallengeReply{7, ""}, ""},
      {"", std::nullopt, "has 1 field, needs 2"},
      {"12", std::nullopt, "has 1 field, needs 2"},
      {"twelve;5:3", std::nullopt, "field 1 (road index) is not a whole number"},
      {"1.5;5:3", std::nullopt, "field 1 (road index) is not a whole number"},
      {"-1;5:3", std::nullopt, "field 1 (road index) is not a whole number"},
      {" 3;5:3", std::nullopt, "field 1 (road index) is not a whole number"},
      {"99999999999;5:3", std::nullopt, "field 1 (road index) is not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DailyReplyRead read = ReadDailyReply(c.text);
    // An ASSERT, because the lines below dereference both replies and may do so only when both are
    // present.
    ASSERT_EQ(read.reply.has_value(), c.reply.has_value());
    if (c.reply) {
      EXPECT_EQ(read.reply->roadIndex, c.reply->roadIndex);
      EXPECT_EQ(read.reply->challengeId, c.reply->challengeId);
    }
    EXPECT_EQ(read.reason, c.reason);
  }
  const DailyReplyRead back = ReadDailyReply(WriteDailyReply(12, "26:12"));
  ASSERT_TRUE(back.reply);
  EXPECT_EQ(back.reply->roadIndex, 12);
  EXPECT_EQ(back.reply->challengeId, "26:12");
}

TEST(GlobalRoadTest, CountsAcrossPacksInCatalogueOrder) {
  // The packs begin at 0, 12 and 24, so 11 is the last road of the first pack, 31 is 31 - 24 = 7
  // in the third, and 32 is past the end.
  const std::vector<int> packs = {12, 12, 8};
  struct Case {
    int index;
    std::optional<RoadPlace> place;
  };
  const Case cases[] = {{0, RoadPlace{0, 0}},  {11, RoadPlace{0, 11}}, {12, RoadPlace{1, 0}},
                        {31, RoadPlace{2, 7}}, {32, std::nullopt},     {-1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(LocateGlobalRoad(c.index, packs), c.place);
    // Where a place exists, the way back must give the same index.
    if (c.place) {
      EXPECT_EQ(GlobalRoadIndex(*c.place, packs), c.index);
    }
  }
  // There is no pack 3, and pack 2 has roads 0 to 7 only; both places give -1.
  EXPECT_EQ(GlobalRoadIndex({3, 0}, packs), -1);
  EXPECT_EQ(GlobalRoadIndex({2, 8}, packs), -1);
  EXPECT_EQ(LocateGlobalRoad(0, {}), std::nullopt);
  // An empty pack holds no index of its own.
  EXPECT_EQ(LocateGlobalRoad(2, {2, 0, 3}), (RoadPlace{2, 0}));
}

TEST(OpponentReplyTest, TellsARunFromAFreeWinFromACorruptedDownload) {
  struct Case {
    const char* text;
    OpponentReplyKind kind;
  };
  // Five readable fields make a run, even with an empty name. In the other cases the first field
  // decides: empty means a free win, anything else a corrupted download. A decimal comma or "nan"
  // does not pass as a number.
  const Case cases[] = {
      {"Racer7;2;75.5;31.25;0,1,3,0:1,0.5,2,0:", OpponentReplyKind::Opponent},
      {";2;75.5;31.25;0,1,3,0:", OpponentReplyKind::Opponent},  // five fields: a nameless run
      {"", OpponentReplyKind::FreeWin},
      {";;", OpponentReplyKind::FreeWin},
      {";2;75.5;31.25;0,1,3,0:;extra", OpponentReplyKind::FreeWin},
      {"Racer7;2;75.5;31.25", OpponentReplyKind::Corrupted},
      // A name with ";" shifts every field: the download reads as corrupted.
      {"Rac;er;2;75.5;31.25;0,1,3,0:", OpponentReplyKind::Corrupted},
      {"Racer7;two;75.5;31.25;0,1,3,0:", OpponentReplyKind::Corrupted},
      {"Racer7;2;75,5;31.25;0,1,3,0:", OpponentReplyKind::Corrupted},
      {"Racer7;2;75.5;nan;0,1,3,0:", OpponentReplyKind::Corrupted},
      {"<html>Service unavailable</html>", OpponentReplyKind::Corrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadOpponentReply(c.text).kind, c.kind);
  }
  const OpponentReply run = ReadOpponentReply("Racer7;2;75.5;31.25;0,1,3,0:1,0.5,2,0:");
  EXPECT_EQ(run.run, (OpponentRun{"Racer7", 2, 75.5f, 31.25f, "0,1,3,0:1,0.5,2,0:"}));
  // The opponent starts driving after its writing time: 75.5 - 31.25 = 44.25 s.
  EXPECT_FLOAT_EQ(run.run.totalTime - run.run.runTime, 44.25f);
  // A free win brings its own ready-made run, while a corrupted reply leaves the run at its
  // default values.
  EXPECT_EQ(ReadOpponentReply("").run, FreeWinOpponent());
  EXPECT_EQ(ReadOpponentReply("x;1").run, OpponentRun{});
}

TEST(OpponentReplyTest, WrittenRunsReadBackWhateverTheLocale) {
  const char* saved = std::setlocale(LC_ALL, nullptr);
  // Copied, because a later setlocale call may overwrite the string the pointer refers to.
  const std::string restore = saved ? saved : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale where one is installed
  // The free win's run is among them: once written out it has all five fields, so it reads back as
  // an ordinary opponent.
  const OpponentRun runs[] = {
      {"Racer7", 2, 75.5f, 31.25f, "0,1,3,0:1,0.5,2,0:"},
      {"Zoë", 0, 12.34f, 0.02f, "2,0.66,1.5,3:"},
      FreeWinOpponent(),
  };
  for (const OpponentRun& run : runs) {
    SCOPED_TRACE(run.name);
    const std::string text = WriteOpponentReply(run);
    const OpponentReply back = ReadOpponentReply(text);
    EXPECT_EQ(back.kind, OpponentReplyKind::Opponent);
    EXPECT_EQ(back.run, run);
  }
  // The exact text shows a decimal point and no surplus digits, which a round trip alone would not
  // prove.
  EXPECT_EQ(WriteOpponentReply(runs[0]), "Racer7;2;75.5;31.25;0,1,3,0:1,0.5,2,0:");
  EXPECT_EQ(WriteOpponentReply(runs[1]), "Zoë;0;12.34;0.02;2,0.66,1.5,3:");
  // The locale belongs to the whole process, so later tests would otherwise run under this one.
  std::setlocale(LC_ALL, restore.c_str());
}

TEST(UploadFormTest, NamesTheFieldsInTheServicesOrder) {
  const UploadedRun run{"Sam's Jump", "Player48213", 3, 1, 54.2f, 12.34f, "0,1,5.9,0:"};
  const std::vector<WireField> form = UploadForm(run);
  // Vectors compare element by element, so the order of the fields is checked along with their
  // names and values. The road loses its apostrophe, and 54.2f is written as "54.2".
  const std::vector<WireField> expected = {
      {"road", "Sams Jump"},       {"userName", "Player48213"}, {"vehicle", "3"},
      {"vehicleType", "1"},        {"totalTime", "54.2"},        {"runTime", "12.34"},
      {"program", "0,1,5.9,0:"},
  };
  EXPECT_EQ(form, expected);
  EXPECT_EQ(OpponentRequestForm("Sam's Jump", 2),
            (std::vector<WireField>{{"road", "Sams Jump"}, {"vehicleType", "2"}}));
}

TEST(RaceNameTest, RefusesWhatTheServicesRefuseWithASentenceForThePlayer) {
  struct Case {
    const char* name;
    const char* problem;
  };
  // An empty problem means the name is accepted. "\xc3(" is a lead byte without its continuation
  // byte. The last two names have 24 and 25 letters, one on each side of the limit.
  const Case cases[] = {
      {"Player48213", ""},
      {"Ana María", ""},
      {"\xe5\xa4\xaa\xe9\x83\x8e", ""},  // two characters, three bytes each
      {"Rac;er", "Race names cannot contain \";\" or \":\"."},
      {"12:30", "Race names cannot contain \";\" or \":\"."},
      {"", "Enter a race name first."},
      {"Tab\there", "Race names must be plain text."},
      {"\xc3(", "Race names must be plain text."},
      {"\xe0\x80\xaf", "Race names must be plain text."},  // an overlong "/"
      {"\xed\xa0\x80", "Race names must be plain text."},  // a lone surrogate
      {"abcdefghijklmnopqrstuvwx", ""},
      {"abcdefghijklmnopqrstuvwxy", "Race names have at most 24 characters."},
  };
  for (const Case& c : cases) EXPECT_EQ(RaceNameProblem(c.name), c.problem) << c.name;
  // Characters, not bytes: 24 two-byte letters are a name.
  std::string accents;
  // 48 bytes in all, which a limit counted in bytes would refuse.
  for (int i = 0; i < 24; ++i) accents += "\xc3\xa9";
  EXPECT_EQ(RaceNameProblem(accents), "");
}

}  // namespace
}  // namespace voltrix
