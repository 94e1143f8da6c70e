// The services' pure parts: the forms, the replies, the day, the catalogue's checks, the
// choice of an opponent and the histograms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/util/random.h"
#include "programs/program_text.h"
#include "server/matchmaking.h"
#include "server/server_catalogue.h"
#include "server/service_forms.h"

namespace voltrix::server {
namespace {

// Each row pairs a body with the fields it must yield. A plus sign becomes a space, percent pairs
// are decoded, empty pairs between ampersands are dropped, and a name without an equals sign gets
// an empty value. A cut or non-hex escape, a repeated name and an empty name make the whole body
// malformed.
TEST(ServiceForms, ReadsUrlEncodedForms) {
  struct Case {
    const char* body;
    FormFields fields;
    bool malformed;
  };
  const std::vector<Case> cases = {
      {"", {}, false},
      {"road=First+Drive&vehicleType=3", {{"road", "First Drive"}, {"vehicleType", "3"}}, false},
      {"userName=O%27Brien%3B&x=", {{"userName", "O'Brien;"}, {"x", ""}}, false},
      {"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}, false},
      {"flag", {{"flag", ""}}, false},
      {"a=%4", {}, true},
      {"a=%zz", {}, true},
      {"a=1&a=2", {}, true},
      {"=1", {}, true},
  };
  for (const Case& each : cases) {
    const FormRead read = ReadUrlEncodedForm(each.body);
    EXPECT_EQ(read.refusal.has_value(), each.malformed) << each.body;
    if (!each.malformed) {
      // Compared only for accepted bodies; a refused one is checked for its status and nothing
      // else.
      EXPECT_EQ(read.fields, each.fields) << each.body;
    } else if (read.refusal) {
      EXPECT_EQ(read.refusal->status, 400);
    }
  }
}

TEST(ServiceForms, NamesAreShortPrintableAndFreeOfSeparators) {
  struct Case {
    std::string name;
    bool allowed;
  };
  // The order of the rows matters, because one of them is patched by its index below.
  std::vector<Case> cases = {
      {"Racer7", true},        {"Zoë Łukasz", true},          {std::string(24, 'x'), true},
      {"日本語の名前", true},  {std::string(25, 'x'), false}, {"", false},
      {"a;b", false},          {"a:b", false},                {"tab\there", false},
      {"nul\0x", false},       {"del\x7f", false},            {"\xc3\x28", false},
      {"\xed\xa0\x80", false}, {"\xc0\xaf", false},           {"\xe2\x80\xa8", false},
  };
  // Built from a plain literal, the name would end at the NUL and become "nul", which is allowed.
  // The explicit length of 5 keeps the NUL and the x after it.
  cases[9].name = std::string("nul\0x", 5);
  for (const Case& each : cases) EXPECT_EQ(!NameProblem(each.name).has_value(), each.allowed) << each.name;
  // 24 characters, not bytes.
  std::string wide;
  // Each of these letters takes two bytes in UTF-8, so the name is 48 bytes long and still passes;
  // one more letter makes 25 and is refused.
  for (int i = 0; i < 24; ++i) wide += "é";
  EXPECT_FALSE(NameProblem(wide));
  EXPECT_TRUE(NameProblem(wide + "é"));
}

TEST(ServiceForms, UploadNumbersAreReadStrictly) {
  // A form that is accepted as it stands. Each bad form below is a copy with one field changed, so
  // a refusal can only come from that field.
  FormFields form = {{"road", "First Drive"}, {"userName", "A"}, {"vehicle", "4"}, {"vehicleType", "3"},
                     {"totalTime", "50"}, {"runTime", "7.159994"}, {"program", "0,1,5.9,0:2,1,2.5,3:"}};
  const UploadRequestRead good = ReadUploadRequest(form);
  ASSERT_TRUE(good.request);
  EXPECT_EQ(good.request->runTime, 7.159994f);
  // The colon ends a command rather than separating two, so the one at the end of the program does
  // not add a third.
  EXPECT_EQ(good.request->commands.size(), 2u);
  // Each value breaks a different rule: a leading space, a fraction in a whole number, a comma for
  // the decimal point, a number beyond the range of a float, and a letter after the number.
  for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
           {"vehicle", " 4"}, {"vehicle", "4.0"}, {"totalTime", "1,5"}, {"runTime", "1e99"}, {"runTime", "7.1s"}}) {
    FormFields bad = form;
    bad[field] = value;
    const UploadRequestRead read = ReadUploadRequest(bad);
    // Asserted rather than expected, because the next lines dereference the refusal.
    ASSERT_TRUE(read.refusal) << field << "=" << value;
    EXPECT_EQ(read.refusal->status, 400) << field << "=" << value;
    EXPECT_THAT(read.refusal->reason, ::testing::HasSubstr(field));
    EXPECT_THAT(read.refusal->reason, ::testing::Not(::testing::HasSubstr(value))) << "a reason never repeats the value";
  }
}

// The catalogue is loaded once and shared by the tests of the suite, which only read it. The
// pointer is static because the framework builds a new fixture object for each test.
class CatalogueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { read = new Catalogue::Read(Catalogue::Load({})); }
  static void TearDownTestSuite() { delete read; }
  // Needs a load that succeeded; otherwise there is no catalogue to dereference and read->error
  // holds the reason.
  const Catalogue& Cat() { return *read->catalogue; }
  static Catalogue::Read* read;
};
Catalogue::Read* CatalogueTest::read = nullptr;

TEST_F(CatalogueTest, NumbersRoadsAcrossPacksAndFindsThemAsTheGameSendsThem) {
  ASSERT_TRUE(read->catalogue) << read->error;
  int expected = 0;
  for (const CatalogueRoad& road : Cat().Roads()) {
    EXPECT_EQ(road.index, expected++);
    // Compares addresses: the lookup must return the entry inside Roads() itself, not an equal
    // copy.
    EXPECT_EQ(Cat().FindRoad(road.wireName), &road);
    EXPECT_EQ(road.wireName.find('\''), std::string::npos);
  }
  // Indices start at 0, so the number of roads in pack 0 is also the index of the first road after
  // them.
  EXPECT_EQ(Cat().Roads()[Cat().Content().packs[0].roads.size()].pack, 1) << "pack 1 follows pack 0's last road";
  EXPECT_EQ(Cat().FindRoad("first drive"), nullptr) << "names match exactly";
}

TEST_F(CatalogueTest, DailyRoadIsTheOfflineDrawOverEveryPack) {
  const GameContent& content = Cat().Content();
  for (const auto& [day, month, year] : std::vector<std::tuple<int, int, int>>{{17, 12, 2026}, {5, 3, 2026}, {29, 2, 2028}}) {
    // The seed is day, month and year written one after the other without padding: 17, 12, 2026
    // gives 17122026 and 5, 3, 2026 gives 532026.
    Random random(std::stoi(std::to_string(day) + std::to_string(month) + std::to_string(year)));
    // The pack must be drawn before the road: both come from the same generator, and the road's
    // range depends on the pack.
    const int pack = random.Range(0, static_cast<int>(content.packs.size()));
    const int road = random.Range(0, static_cast<int>(content.packs[static_cast<std::size_t>(pack)].roads.size()));
    // DailyRoad takes the year first, unlike the table above, and returns a position in the list
    // of all roads, which is compared by its pack and its road within that pack.
    const CatalogueRoad& chosen = Cat().Roads()[static_cast<std::size_t>(Cat().DailyRoad(year, month, day))];
    EXPECT_EQ(chosen.pack, pack);
    EXPECT_EQ(chosen.road, road);
  }
  using namespace std::chrono;
  const sys_days date = year(2026) / 12 / 26;
  const system_clock::time_point lateEvening = date + hours(23) + minutes(30);
  EXPECT_EQ(DayAt(lateEvening, 0).Id(), "26:12");
  // The offset is in minutes: 60 of them turn 23:30 on the 26th into 00:30 on the 27th, and -1
  // below takes midnight back to the 25th.
  EXPECT_EQ(DayAt(lateEvening, 60).Id(), "27:12") << "an offset moves the day";
  EXPECT_EQ(DayAt(date + hours(0), -1).Id(), "25:12");
  EXPECT_EQ(DayAt(sys_days(year(2026) / 3 / 5), 0).Id(), "5:3");
}

TEST_F(CatalogueTest, ChecksVehiclesAndTheEditorsCommands) {
  // Vehicle 4 is accepted with type 3 and refused with type 2, so the pair is checked and not just
  // the two numbers on their own.
  EXPECT_FALSE(Cat().VehicleProblem(4, 3));
  EXPECT_TRUE(Cat().VehicleProblem(4, 2));
  EXPECT_TRUE(Cat().VehicleProblem(-1, 3));
  EXPECT_TRUE(Cat().VehicleProblem(999, 3));
  struct Case {
    const char* program;
    bool allowed;
  };
  // Each row is well-formed text, so a refusal comes from the catalogue's check and not from the
  // parser. The second number must be one of certain steps: 0.33 and 0.66 pass, 0.5 does not. The
  // third is refused at 0, at -1 and at 10.5, while 5.9 passes.
  for (const Case& each : std::vector<Case>{{"0,1,5.9,0:2,1,2.5,3:", true},
                                            {"0,0.66,4.5,0:0,0.33,1,0:", true},
                                            {"1,-0.33,2,2:1,-0.66,2,2:1,-1,2,2:", true},
                                            {"0,-1,1.3,4:", true},
                                            {"0,10,10,0:", false},
                                            {"0,0.5,1,0:", false},
                                            {"0,-0.66,1,4:", false},
                                            {"1,1,1,0:", false},
                                            {"0,1,1,9:", false},
                                            {"0,1,0,0:", false},
                                            {"0,1,10.5,0:", false},
                                            {"0,1,-1,0:", false}}) {
    const ProgramRead read = ReadProgram(each.program);
    // A program that failed to parse would leave the check below judging the wrong commands, so
    // the test stops here.
    ASSERT_FALSE(read.error) << each.program;
    EXPECT_EQ(!Cat().ProgramProblem(read.commands).has_value(), each.allowed) << each.program;
  }
  // Every shipped reference solution is a program the editor can write.
  for (const PackContent& pack : Cat().Content().packs)
    for (const RoadContent& road : pack.roads)
      EXPECT_FALSE(Cat().ProgramProblem(ReadProgram(road.reference.program).commands)) << road.name;
}

// The id also gives the name, so run 7 is "r7"; the other fields keep their defaults.
StoredRun MakeRun(std::int64_t id, float total) {
  StoredRun run;
  run.id = id;
  run.totalTime = total;
  run.userName = "r" + std::to_string(id);
  return run;
}

TEST(Matchmaking, DrawsAmongTheRunsNearestTheMedian) {
  EXPECT_FALSE(ChooseOpponent({}, 7));
  // 41 runs at 1..41 s: the median is 21, so the 20 nearest are 12..31 (of 11 and 31, both 10 s
  // away, the newer run).
  std::vector<StoredRun> recent;
  // Pushed with the highest id first, so the list runs from newest to oldest.
  for (int i = 41; i >= 1; --i) recent.push_back(MakeRun(i, static_cast<float>(i)));
  EXPECT_EQ(MedianTotalTime(recent), 21.0f);
  std::set<float> offered;
  // The set keeps distinct times only. 200 draw numbers for 20 candidates are meant to reach each
  // of them, so its size and its two ends describe the whole pool.
  for (std::uint32_t draw = 0; draw < 200; ++draw) offered.insert(ChooseOpponent(recent, draw)->totalTime);
  EXPECT_EQ(offered.size(), 20u);
  EXPECT_EQ(*offered.begin(), 12.0f);
  EXPECT_EQ(*offered.rbegin(), 31.0f);
  // A record far below everyone else is not what a player meets.
  recent.push_back(MakeRun(100, 0.5f));
  // With 42 runs the median is 20.5, halfway between 20 and 21. The new record is 20 s away from
  // it, while the 20 nearest runs are all within 10 s.
  for (std::uint32_t draw = 0; draw < 100; ++draw) EXPECT_NE(ChooseOpponent(recent, draw)->totalTime, 0.5f);
  // An even number of runs has no middle one, so the two middle times are averaged.
  EXPECT_EQ(MedianTotalTime({MakeRun(1, 10), MakeRun(2, 20)}), 15.0f);
  EXPECT_EQ(ChooseOpponent({MakeRun(1, 3)}, 12345)->id, 1);
}

TEST(Matchmaking, HistogramsUseRoundBinsThatCoverEveryValue) {
  struct Case {
    std::vector<double> values;
    int maxBins;
    double start, width;
    std::vector<int> counts;
  };
  // The same four values show how the width grows with a smaller limit. From 10 to 30 a width of 1
  // needs 21 bins; a limit of 20 forces a width of 2 and 11 bins, and a limit of 5 forces a width
  // of 5 and exactly 5 bins. The start is rounded down to a multiple of the width, as 7.2 to 7.
  const std::vector<Case> cases = {
      {{}, 20, 0, 1, {}},
      {{7.2}, 20, 7, 1, {1}},
      {{10, 12.5, 19.9, 30}, 21, 10, 1, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {{10, 12.5, 19.9, 30}, 20, 10, 2, {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      {{10, 12.5, 19.9, 30}, 5, 10, 5, {2, 1, 0, 0, 1}},
      {{0.05, 0.12, 0.31}, 4, 0, 0.1, {1, 1, 0, 1}},
      {{2, 2, 3, 64}, 64, 2, 1, {}},
  };
  for (const Case& each : cases) {
    const Histogram histogram = MakeHistogram(each.values, each.maxBins);
    int total = 0;
    for (int count : histogram.counts) total += count;
    EXPECT_EQ(total, static_cast<int>(each.values.size()));
    EXPECT_LE(histogram.counts.size(), static_cast<std::size_t>(each.maxBins));
    // Rows without expected counts are checked only for losing no value and for keeping to the
    // limit.
    if (each.counts.empty()) continue;
    EXPECT_DOUBLE_EQ(histogram.start, each.start);
    // A width such as 0.1 has no exact binary form, hence the tolerance.
    EXPECT_NEAR(histogram.width, each.width, 1e-12);
    EXPECT_EQ(histogram.counts, each.counts);
  }
  RoadFigures figures{{50.0f, 51.5f}, {7.0f, 7.5f}, {2, 5}};
  // The double quotes in the name must be escaped in the JSON, while the apostrophe stays as it
  // is.
  EXPECT_THAT(StatsJson("Bob's \"Road\"", figures), ::testing::HasSubstr("{\"road\": \"Bob's \\\"Road\\\"\", \"runs\": 2"));
}

}  // namespace
}  // namespace voltrix::server
