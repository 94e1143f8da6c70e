// voltrix-server from the outside: the real executable on loopback, spoken to over HTTP, on
// an SQLite file and on a PostgreSQL cluster of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <random>
#include <regex>
#include <set>

#include "online/online_wire.h"
#include "platform/util/number_text.h"
#include "programs/program_text.h"
#include "server/house_runs.h"
#include "server/run_verifier.h"
#include "server/server_catalogue.h"
#include "server/tests/server_harness.h"

namespace voltrix::server {
namespace {

using testing::MakeTempFolder;
using testing::ServerProcess;

// Two commands, each ended by a colon; later cases change the second field to test the amount and
// the third to test the length. Stored rows and the stats reply are checked against this count of
// two, so a new program here means new numbers there.
const std::string kProgram = "0,1,5.9,0:2,1,2.5,3:";  // First Drive's reference solution
// The first is a vehicle and the second is its class. The expected opponent replies spell the
// vehicle out as a literal ";4;", so changing it means changing those strings too.
constexpr int kCruiser = 4, kSedan = 3;

// The catalogue is loaded on the first call and held by a static pointer, so the reference, and
// roads found through it, stay valid for the rest of the test process.
const Catalogue& TheCatalogue() {
  static const std::shared_ptr<const Catalogue> catalogue = Catalogue::Load({}).catalogue;
  return *catalogue;
}

// First Drive's run time with the Cruiser, as the game would upload it.
const std::string& RunTimeText() {
  // The run is simulated once, in the test's own process, and kept as text. Uploads and expected
  // replies both start from this one string, so they cannot drift apart by rounding.
  static const std::string text = [] {
    const RunVerdict verdict = SimulateRun(TheCatalogue(), *TheCatalogue().FindRoad("First Drive"), kCruiser, kProgram, 60);
    return FormatGeneral(verdict.simulatedTime);
  }();
  return text;
}

// The upload form exactly as the game writes it.
httplib::Params Upload(const std::string& name, const std::string& total = "48.5") {
  // The total comes in as text and goes through a float before the form is built. Totals such as
  // 48.5, 75.5 and 61.25 are exact in binary, so the replies can be compared with the same digits.
  httplib::Params form;
  for (const auto& [field, value] :
       UploadForm({"First Drive", name, kCruiser, kSedan, *ParseFloat(total), *ParseFloat(RunTimeText()), kProgram}))
    form.emplace(field, value);
  return form;
}

// Without a name the request is anonymous and the field is left out altogether, not sent empty.
// With a name, the server is expected to hold back that player's own runs.
httplib::Params Ask(int vehicleType, const std::string& userName = "") {
  httplib::Params form;
  for (const auto& [field, value] : OpponentRequestForm("First Drive", vehicleType)) form.emplace(field, value);
  if (!userName.empty()) form.emplace("userName", userName);
  return form;
}

// One stored row, as a test reads it straight from the database.
struct Row {
  // Rows() fills this struct by position: three strings, three integers, two doubles. That differs
  // from the column order of its SELECT, so reordering these members silently needs both of its
  // push_back calls changed.
  std::string road, userName, program;
  int vehicle = 0, vehicleType = 0, commands = 0;
  double totalTime = 0, runTime = 0;
};

// The parameter names the storage. Each test gets a folder and a database of its own, which is why
// tests may demand exact row counts. The server is started in the test body, not in SetUp, since
// tests need different options.
class ServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    folder = MakeTempFolder("server");
    ASSERT_FALSE(folder.empty());
    if (GetParam() == "sqlite") {
      // Rows() cuts this prefix off again with substr(7), the length of "sqlite:", to get the bare
      // file path.
      address = "sqlite:" + (folder / "runs.db").string();
      return;
    }
    std::string whyNot;
    const testing::PostgresCluster* cluster = testing::SharedCluster(whyNot);
    if (!cluster) {
      // A developer without PostgreSQL sees the test skipped, while on CI the same lack is a
      // failure, so the PostgreSQL half cannot quietly drop out there.
      if (testing::OnCi()) FAIL() << "PostgreSQL is needed on CI: " << whyNot;
      GTEST_SKIP() << "no PostgreSQL here: " << whyNot;
    }
    // The process id keeps names apart between test processes, and the counter keeps them apart
    // within one, as in t4711_0 and then t4711_1.
    static std::atomic<int> counter{0};
    const std::optional<std::string> made =
        cluster->NewDatabase("t" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    ASSERT_TRUE(made) << "cannot make a database in the test cluster";
    address = *made;
  }
  // GoogleTest calls this even after SetUp failed or skipped. The error_code overload keeps a
  // failed removal from throwing out of the teardown.
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::vector<std::string> Arguments(std::vector<std::string> extra = {}) const {
    // Port 0 lets the system pick a free port, so several servers can run side by side. House runs
    // are off by default because they would add rows that tests counting their own uploads do not
    // expect.
    std::vector<std::string> arguments = {"--listen", "127.0.0.1:0", "--database", address, "--no-house-runs",
                                          "--verify-workers", "2", "--threads", "4"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  // GoogleTest's ASSERT macros need a function returning void, so the server comes in by reference
  // and a failed start is reported here, with its first line and log.
  void StartServer(ServerProcess& server, std::vector<std::string> extra = {}) {
    ASSERT_TRUE(server.Start(Arguments(std::move(extra)), folder / "server.log"))
        << server.FirstLine() << "\n" << server.Log();
  }

  // Every stored run, read straight from the database.
  std::vector<Row> Rows() const {
    // The rows are read over a connection of the test's own, not through the server, so they show
    // what was really stored. Ordering by id gives them in the order of insertion, which the
    // callers rely on.
    std::vector<Row> rows;
    const char* sql = "SELECT road, user_name, vehicle, vehicle_type, total_time, run_time, program, commands FROM runs ORDER BY id";
    if (GetParam() == "sqlite") {
      sqlite3* db = nullptr;
      // Read-only mode keeps the test from changing the server's file, and from creating an empty
      // one if the server made none.
      sqlite3_open_v2(address.substr(7).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
      sqlite3_stmt* statement = nullptr;
      // This is an EXPECT because ASSERT cannot be used in a function that returns a value. After
      // a failed prepare the statement is null, which the loop condition catches and
      // sqlite3_finalize accepts.
      EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite's text pointer is good only until the next step or the finalize, so the value is
        // copied into a string at once.
        const auto text = [&](int c) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c))); };
        rows.push_back({text(0), text(1), text(6), sqlite3_column_int(statement, 2), sqlite3_column_int(statement, 3),
                        sqlite3_column_int(statement, 7), sqlite3_column_double(statement, 4),
                        sqlite3_column_double(statement, 5)});
      }
      sqlite3_finalize(statement);
      sqlite3_close(db);
      return rows;
    }
    PGconn* connection = PQconnectdb(address.c_str());
    PGresult* result = PQexec(connection, sql);
    EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQerrorMessage(connection);
    for (int r = 0; r < PQntuples(result); ++r) {
      // PQexec delivers values as text by default, so the numbers are parsed below, where the
      // SQLite branch reads typed columns. The copy into a string also outlives PQclear.
      const auto text = [&](int c) { return std::string(PQgetvalue(result, r, c)); };
      rows.push_back({text(0), text(1), text(6), std::stoi(text(2)), std::stoi(text(3)), std::stoi(text(7)),
                      std::stod(text(4)), std::stod(text(5))});
    }
    PQclear(result);
    PQfinish(connection);
    return rows;
  }

  std::filesystem::path folder;
  std::string address;
};

TEST_P(ServerTest, AnswersTheGamesRequestsInTheGamesForms) {
  ServerProcess server;
  StartServer(server);
  httplib::Client client = server.Client();

  const auto daily = client.Post("/daily", "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(daily);
  EXPECT_EQ(daily->status, 200);
  const ChallengeDay today = DayAt(std::chrono::system_clock::now(), 0);
  // The expected road is worked out from the test's own catalogue, so this holds when server and
  // test pick the same road for the same day. The body is the road's index, a semicolon and the
  // day's id.
  EXPECT_EQ(daily->body, std::to_string(TheCatalogue().DailyRoad(today.year, today.month, today.day)) + ";" + today.Id());
  EXPECT_THAT(daily->body, ::testing::MatchesRegex("[0-9]+;[0-9]+:[0-9]+"));

  const httplib::Params ask = Ask(kSedan);
  auto opponent = client.Post("/opponent", ask);
  ASSERT_TRUE(opponent);
  EXPECT_EQ(opponent->status, 200);
  // Having no opponent to offer is a success with an empty body, not an error status.
  EXPECT_EQ(opponent->body, "") << "no run is recorded yet";

  auto uploaded = client.Post("/upload", Upload("Racer7", "75.5"));
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->status, 200) << uploaded->body;

  opponent = client.Post("/opponent", ask);
  ASSERT_TRUE(opponent);
  // The fields are name, vehicle, total time, run time and program, parted by semicolons. This is
  // why names holding a semicolon are refused in the next test.
  EXPECT_EQ(opponent->body, "Racer7;4;75.5;" + RunTimeText() + ";" + kProgram);
  // The game reads it as a recorded run, to the bit of what was uploaded.
  const OpponentReply read = ReadOpponentReply(opponent->body);
  EXPECT_EQ(read.kind, OpponentReplyKind::Opponent);
  EXPECT_EQ(read.run, (OpponentRun{"Racer7", kCruiser, 75.5f, *ParseFloat(RunTimeText()), kProgram}));
  const DailyReplyRead day = ReadDailyReply(daily->body);
  ASSERT_TRUE(day.reply) << day.reason;
  std::vector<int> packRoads;
  // The daily index counts roads across the packs, so the game needs the number of roads in each
  // pack to find the one that is meant.
  for (const PackContent& pack : TheCatalogue().Content().packs) packRoads.push_back(static_cast<int>(pack.roads.size()));
  EXPECT_TRUE(LocateGlobalRoad(day.reply->roadIndex, packRoads));
  // Another class on the road, and the requester's own run, are not offered.
  EXPECT_EQ(client.Post("/opponent", Ask(0))->body, "");
  // Racer7's run is the sole one stored, so leaving out the requester's own runs leaves nothing to
  // offer.
  EXPECT_EQ(client.Post("/opponent", Ask(kSedan, "Racer7"))->body, "");

  const auto stats = client.Get("/stats?road=First%20Drive");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->status, 200);
  EXPECT_THAT(stats->body, ::testing::HasSubstr("\"runs\": 1"));
  // The one stored program has two commands, so the histogram starts at 2 with width 1 and holds a
  // single count of 1.
  EXPECT_THAT(stats->body, ::testing::HasSubstr("\"commands\": {\"start\": 2, \"width\": 1, \"counts\": [1]}"));
  EXPECT_EQ(client.Get("/stats?road=Nowhere")->status, 404);
  const auto health = client.Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_THAT(health->body, ::testing::HasSubstr("\"runs\": 1"));

  EXPECT_EQ(server.Terminate(), 0) << "SIGTERM stops the server cleanly";
}

// The reason is matched as a substring, so the rest of a message may be reworded without breaking
// a case.
struct RefusalCase {
  const char* what;
  httplib::Params form;
  int status;
  const char* reasonPart;
};

// Replaces one field of a good upload.
httplib::Params With(const std::string& field, const std::string& value) {
  // httplib's Params is a multimap, so emplacing without the erase would send the field twice, and
  // the upload would be refused for that instead of for the value under test.
  httplib::Params form = Upload("Refused");
  form.erase(field);
  form.emplace(field, value);
  return form;
}
httplib::Params Without(const std::string& field) {
  httplib::Params form = Upload("Refused");
  form.erase(field);
  return form;
}

TEST_P(ServerTest, RefusesBadUploadsAndStoresNothing) {
  ServerProcess server;
  // All these requests come from one address, and malformed uploads spend tokens too. With a small
  // burst the later cases would get 429 in place of the status they test.
  StartServer(server, {"--upload-burst", "1000"});
  httplib::Client client = server.Client();
  const float runTime = *ParseFloat(RunTimeText());
  std::string longProgram;
  // 65 commands are one more than the 64 the server takes.
  for (int i = 0; i < 65; ++i) longProgram += "0,1,0.5,0:";
  // Each case spoils one field of a good upload, so the refusal can be traced to that field.
  // Missing fields and unreadable numbers give 400; values that can be read but break a rule give
  // 422, as does a program that does not read. The name "Ann;4;1;1;0,1,1,0:" would, if accepted,
  // look like a complete opponent reply by itself.
  const std::vector<RefusalCase> cases = {
      {"forged faster run time", With("runTime", FormatGeneral(runTime - 0.5f)), 422, "runTime"},
      {"a step too fast", With("runTime", FormatGeneral(runTime - 0.05f)), 422, "runTime"},
      {"a forged slower run time", With("runTime", FormatGeneral(runTime + 0.5f)), 422, "runTime is not the program's"},
      {"program that does not finish", With("program", "0,1,1,0:"), 422, "does not finish the road"},
      {"unknown road", With("road", "Nowhere Road"), 422, "road is not a road"},
      {"road with its apostrophes", With("road", "First' Drive"), 422, "road is not a road"},
      {"unknown vehicle", With("vehicle", "99"), 422, "vehicle is not in the catalogue"},
      {"vehicle of another class", With("vehicleType", "0"), 422, "is not of vehicleType"},
      {"name with ;", With("userName", "Ann;4;1;1;0,1,1,0:"), 422, "may not hold"},
      {"name with :", With("userName", "Ann:B"), 422, "may not hold"},
      {"name too long", With("userName", std::string(25, 'a')), 422, "more than 24"},
      {"empty name", With("userName", ""), 422, "userName is empty"},
      {"name with a control character", With("userName", "Ann\x07"), 422, "control character"},
      {"name not UTF-8", With("userName", "Ann\xff"), 422, "UTF-8"},
      {"total below run time", With("totalTime", "1"), 422, "totalTime is less than runTime"},
      {"infinite total", With("totalTime", "inf"), 400, "totalTime is not a finite"},
      {"NaN run time", With("runTime", "nan"), 400, "runTime is not a finite"},
      {"run time of zero", With("runTime", "0"), 422, "runTime must be above 0"},
      {"vehicle not a number", With("vehicle", "four"), 400, "vehicle is not a whole number"},
      {"missing program", Without("program"), 400, "the field program is missing"},
      {"missing road", Without("road"), 400, "the field road is missing"},
      {"program that does not read", With("program", "0,1,3:"), 422, "program does not read"},
      {"empty program", With("program", ""), 422, "program has no commands"},
      {"program beyond the cap", With("program", longProgram), 422, "more than 64 commands"},
      {"amount the editor never offers", With("program", "0,5,5.9,0:2,1,2.5,3:"), 422, "amount"},
      {"command longer than the longest", With("program", "0,1,60,0:"), 422, "lasts longer"},
      {"control other than its type's", With("program", "1,1,5.9,0:2,1,2.5,3:"), 422, "another control"},
  };
  for (const RefusalCase& refusal : cases) {
    const auto reply = client.Post("/upload", refusal.form);
    ASSERT_TRUE(reply) << refusal.what;
    EXPECT_EQ(reply->status, refusal.status) << refusal.what << ": " << reply->body;
    EXPECT_THAT(reply->body, ::testing::HasSubstr(refusal.reasonPart)) << refusal.what;
    EXPECT_EQ(std::count(reply->body.begin(), reply->body.end(), '\n'), 1) << refusal.what << ": one line";
  }

  // Bodies that are no form at all.
  struct RawCase {
    // The body is a plain string because Params can only express well-formed fields, while these
    // cases need text that the client would otherwise encode properly.
    const char* what;
    std::string body;
    std::string type;
    int status;
  };
  // "%2&" has one hex digit where an escape needs two. The oversized body is 17 * 1024 = 17408
  // bytes and is refused for its length, whatever it holds.
  const std::vector<RawCase> raw = {
      {"broken escape", "road=First%2&userName=A", "application/x-www-form-urlencoded", 400},
      {"field twice", "userName=A&userName=B", "application/x-www-form-urlencoded", 400},
      {"not a form", "{\"road\": \"First Drive\"}", "application/json", 415},
      {"oversized", std::string(17 * 1024, 'a'), "application/x-www-form-urlencoded", 413},
  };
  for (const RawCase& each : raw) {
    const auto reply = client.Post("/upload", each.body, each.type.c_str());
    ASSERT_TRUE(reply) << each.what;
    EXPECT_EQ(reply->status, each.status) << each.what << ": " << reply->body;
    EXPECT_FALSE(reply->body.empty()) << each.what;
  }
  EXPECT_TRUE(Rows().empty()) << "a refused upload stores nothing";
  // The log names the refusal without repeating what was sent.
  const std::string log = server.Log();
  EXPECT_THAT(log, ::testing::HasSubstr("refused upload from 127.0.0.1 (422)"));
  // Both strings come from the name and road cases above. If those cases change, these must
  // follow, or the checks pass without testing anything.
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Ann;4;1;1")));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("Nowhere Road")));

  // The good upload still goes through after all that.
  EXPECT_EQ(client.Post("/upload", Upload("Fine"))->status, 200);
  // The single row is the good upload just made, so it also confirms that the refused ones left
  // nothing behind.
  EXPECT_EQ(Rows().size(), 1u);
}

TEST_P(ServerTest, KeepsSqlMetacharactersAsPlainText) {
  ServerProcess server;
  StartServer(server, {"--upload-burst", "1000"});
  httplib::Client client = server.Client();
  // The names mix quotes, comment marks, LIKE wildcards and the placeholder styles of both
  // databases. None holds a semicolon or colon and none exceeds 24 characters, because the server
  // would refuse those before any SQL is involved.
  const std::vector<std::string> names = {"O'Brien", "x' OR '1'='1", "\") DROP", "--", "%_\\", "Bob' DROP TABLE runs --",
                                          "$1 $$ ?1", "Zoë ' \" `"};
  for (const std::string& name : names) {
    const auto reply = client.Post("/upload", Upload(name));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << name << ": " << reply->body;
  }
  // Metacharacters where only numbers or game names belong are refused, not run.
  for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
           {"road", "' OR 1=1 --"}, {"vehicle", "4 OR 1=1"}, {"vehicleType", "3; DROP TABLE runs"},
           {"totalTime", "50'"}, {"runTime", "1) --"}, {"program", "0,1,5.9,0:'); DROP TABLE runs --"}}) {
    const auto reply = client.Post("/upload", With(field, value));
    ASSERT_TRUE(reply);
    // The exact status depends on the field, since an unreadable number gives 400 and a bad road
    // or program 422. What matters is that it is a client error and not a 5xx from a failing
    // query.
    EXPECT_GE(reply->status, 400) << field;
    EXPECT_LT(reply->status, 500) << field;
  }
  EXPECT_EQ(client.Post("/opponent", httplib::Params{{"road", "' OR '1'='1"}, {"vehicleType", "3"}})->body, "");
  // The class has to be a number, so text in it is a malformed request, whereas an unknown road
  // above simply has no opponent.
  EXPECT_EQ(client.Post("/opponent", httplib::Params{{"road", "First Drive"}, {"vehicleType", "3 OR 1=1"}})->status, 400);

  // The names were uploaded one after another, so row i belongs to name i. The equal count also
  // shows that the refused requests neither added nor removed rows.
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rows[i].userName, names[i]) << "stored verbatim";
    EXPECT_EQ(rows[i].program, kProgram);
  }
  // Each name comes back verbatim in an opponent reply, to a requester who is not its owner.
  for (const std::string& name : names) {
    bool found = false;
    // The server chooses among eight stored runs, so one request need not return the wanted name.
    // If the choice is even, missing a given name 200 times has a chance of (7/8)^200, about 2 in
    // 10^12.
    for (int attempt = 0; attempt < 200 && !found; ++attempt) {
      const auto offered = client.Post("/opponent", Ask(kSedan));
      ASSERT_TRUE(offered);
      found = offered->body == name + ";4;48.5;" + RunTimeText() + ";" + kProgram;
    }
    EXPECT_TRUE(found) << name;
  }
}

TEST_P(ServerTest, LimitsUploadsPerAddress) {
  ServerProcess server;
  // With a refill of zero the outcome does not depend on how fast the test runs: the first upload
  // spends one token, the malformed one the second, and the third finds none left.
  StartServer(server, {"--upload-burst", "2", "--uploads-per-minute", "0"});
  httplib::Client client = server.Client();
  EXPECT_EQ(client.Post("/upload", Upload("One"))->status, 200);
  EXPECT_EQ(client.Post("/upload", With("vehicle", "x"))->status, 400) << "a malformed upload spends a token too";
  const auto third = client.Post("/upload", Upload("Three"));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 429);
  EXPECT_EQ(Rows().size(), 1u);
  // Reading is not limited.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(client.Post("/daily", "", "application/x-www-form-urlencoded")->status, 200);
}

TEST_P(ServerTest, SeedsEveryRoadWithHouseRunsThatReplay) {
  ServerProcess server;
  std::vector<std::string> arguments = Arguments();
  // StartServer() always passes the flag that turns house runs off, so this test edits the
  // argument list itself. The worker count is replaced in place, not given a second time.
  std::erase(arguments, std::string("--no-house-runs"));
  *(std::find(arguments.begin(), arguments.end(), "--verify-workers") + 1) = "6";
  ASSERT_TRUE(server.Start(arguments, folder / "server.log")) << server.Log();
  httplib::Client client = server.Client();
  const auto reply = client.Post("/opponent", Ask(kSedan));
  ASSERT_TRUE(reply);
  // Its run time is the reference solution's, and the player gets time to write.
  EXPECT_THAT(reply->body, ::testing::MatchesRegex("House;[0-9]+;[0-9.]+;" + std::regex_replace(RunTimeText(), std::regex("\\."), "\\.") + ";" + kProgram));
  // These rows serve twice: they are checked one by one below, and their number is compared with
  // that after a second start.
  const std::vector<Row> first = Rows();

  // Every house run is one the verifier accepts as an upload of its class.
  const Catalogue& catalogue = TheCatalogue();
  std::set<std::pair<std::string, int>> seeded;
  // The thread works on locals captured by reference, so it must be joined before they are used
  // again or go out of scope. A failed ASSERT inside leaves the lambda and ends the remaining
  // checks.
  std::thread verifying([&] {
    const KeptRunBench bench;
    for (const Row& row : first) {
      EXPECT_EQ(row.userName, "House");
      // emplace reports false when the pair is already there, which exposes a second house run for
      // the same road and class. The set is used again for the reverse check below.
      EXPECT_TRUE(seeded.emplace(row.road, row.vehicleType).second) << "two house runs on " << row.road << ", class " << row.vehicleType;
      const CatalogueRoad* road = catalogue.FindRoad(row.road);
      ASSERT_NE(road, nullptr) << row.road;
      EXPECT_FALSE(catalogue.VehicleProblem(row.vehicle, row.vehicleType)) << row.road;
      const ProgramRead program = ReadProgram(row.program);
      EXPECT_FALSE(program.error) << row.program;
      EXPECT_EQ(row.commands, static_cast<int>(program.commands.size()));
      EXPECT_FALSE(catalogue.ProgramProblem(program.commands)) << row.road << ": " << row.program;
      // The stored time comes back as a double and is narrowed to float, the type in which the
      // verifier compares run times.
      const RunVerdict verdict = VerifyRun(catalogue, {road, row.vehicle, row.program, static_cast<float>(row.runTime)});
      EXPECT_TRUE(verdict.accepted) << row.road << ", class " << row.vehicleType << ": " << verdict.reason;
      EXPECT_GE(row.totalTime, row.runTime + 60.0) << "a house run leaves time to write a program";
    }
    // Every road and class that the content's house file gives a program that completes has
    // its house run.
    for (const HouseProgram& house : ReadHousePrograms(HouseProgramFile(catalogue.Folder())).programs) {
      if (seeded.count({house.road, house.vehicleType})) continue;
      const CatalogueRoad* road = catalogue.FindRoad(house.road);
      ASSERT_NE(road, nullptr) << house.road;
      // This is the reverse check: a house program without a stored run is acceptable only if its
      // simulation is not accepted either.
      EXPECT_FALSE(SimulateRun(catalogue, *road, house.vehicle, house.program, 60).accepted)
          << house.road << ", class " << house.vehicleType << " completes its house program but was not seeded";
    }
  });
  verifying.join();
  EXPECT_GE(first.size(), catalogue.Roads().size()) << "at least one class per road";
  server.Terminate();
  // A second start makes none again.
  ServerProcess again;
  ASSERT_TRUE(again.Start(arguments, folder / "server.log", 10)) << again.Log();
  // The second start has house runs switched on as well, so an unchanged count means it recognised
  // the existing ones.
  EXPECT_EQ(Rows().size(), first.size());
}

TEST_P(ServerTest, KillNineDuringUploadsLosesNoAcknowledgedRun) {
  // The fixed seed repeats the same delays on each test run, though thread timing still varies.
  std::mt19937 random(20261226);
  std::set<std::string> acknowledged;
  // The cycles share one database, so each start after the first must open what the previous kill
  // left behind.
  for (int cycle = 0; cycle < 50; ++cycle) {
    ServerProcess server;
    StartServer(server, {"--upload-burst", "1000000"});
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 3; ++c) {
      clients.emplace_back([&, c] {
        httplib::Client client = server.Client();
        for (int n = 0; !stop; ++n) {
          // Cycle, client and counter make the name unique, as in k3c1n12, so a name found in the
          // database identifies one particular upload.
          const std::string name = "k" + std::to_string(cycle) + "c" + std::to_string(c) + "n" + std::to_string(n);
          const auto reply = client.Post("/upload", Upload(name));
          // An upload without a reply may or may not have been stored. It is not recorded, because
          // the test only demands that acknowledged runs survive.
          if (!reply) return;  // the server is gone
          if (reply->status == 200) {
            const std::lock_guard<std::mutex> lock(mutex);
            acknowledged.insert(name);
          }
        }
      });
    }
    // Killed while the stream flows: once this start has acknowledged a run (a slow build
    // verifies slowly), at a random moment within the next few uploads.
    const std::size_t before = [&] {
      const std::lock_guard<std::mutex> lock(mutex);
      return acknowledged.size();
    }();
    // The wait is capped at 6000 * 10 ms, one minute. If nothing is acknowledged by then the
    // server is killed anyway, and the total checked at the end can reveal it.
    for (int wait = 0; wait < 6000; ++wait) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (acknowledged.size() > before) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
    // The kill comes before the stop flag so that uploads are still under way when it strikes; the
    // other way round the clients could finish first. The joins must come before the mutex, flag
    // and server they refer to are destroyed.
    server.Kill();
    stop = true;
    for (std::thread& t : clients) t.join();
  }
  // The database opens, as the next start shows, and holds every acknowledged run whole.
  ServerProcess after;
  StartServer(after);
  std::set<std::string> stored;
  // Rows that were stored but not acknowledged are checked too, so a half-written run fails here
  // even though nobody was told it was saved.
  for (const Row& row : Rows()) {
    stored.insert(row.userName);
    EXPECT_EQ(row.road, "First Drive");
    EXPECT_EQ(row.vehicle, kCruiser);
    EXPECT_EQ(row.vehicleType, kSedan);
    EXPECT_EQ(row.program, kProgram);
    EXPECT_EQ(row.commands, 2);
    EXPECT_EQ(row.totalTime, 48.5);
    // 48.5 is exact and can be compared as a double, but the run time was uploaded as a float, so
    // it is narrowed before comparing.
    EXPECT_EQ(static_cast<float>(row.runTime), *ParseFloat(RunTimeText()));
  }
  EXPECT_GE(acknowledged.size(), 50u) << "every start acknowledged uploads before it was killed";
  for (const std::string& name : acknowledged) EXPECT_TRUE(stored.count(name)) << name << " was acknowledged but lost";
  if (GetParam() == "sqlite") {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(address.substr(7).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // SQLite's integrity check returns a single row reading "ok" when it finds no damage.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
  }
}

// Several stateless instances serve one PostgreSQL database.
class SharedDatabaseTest : public ServerTest {};

TEST_P(SharedDatabaseTest, InstancesOnOneDatabaseServeTheSameRuns) {
  ServerProcess first, second;
  StartServer(first);
  StartServer(second);
  httplib::Client one = first.Client(), two = second.Client();
  // Asking the second server before the upload matters: if it held on to this empty answer, the
  // same request below would fail.
  EXPECT_EQ(two.Post("/opponent", Ask(kSedan))->body, "");
  ASSERT_EQ(one.Post("/upload", Upload("OnFirst", "61.25"))->status, 200);
  EXPECT_EQ(two.Post("/opponent", Ask(kSedan))->body,
            "OnFirst;4;61.25;" + RunTimeText() + ";" + kProgram);
  EXPECT_EQ(one.Post("/daily", "", "application/x-www-form-urlencoded")->body,
            two.Post("/daily", "", "application/x-www-form-urlencoded")->body);
  EXPECT_THAT(two.Get("/stats?road=First%20Drive")->body, ::testing::HasSubstr("\"runs\": 1"));
}

// The parameter becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores. The same strings are compared in the fixture, so a new storage needs a branch there
// too.
const auto kParamName = [](const ::testing::TestParamInfo<std::string>& info) { return info.param; };
INSTANTIATE_TEST_SUITE_P(Storage, ServerTest, ::testing::Values("sqlite", "postgresql"), kParamName);
// The derived fixture has its own list of storages, so its test runs on PostgreSQL alone while the
// ServerTest cases run on both.
INSTANTIATE_TEST_SUITE_P(Storage, SharedDatabaseTest, ::testing::Values("postgresql"), kParamName);

// The command line, as an operator meets it.
struct CommandLineCase {
  std::vector<std::string> arguments;
  const char* mentions;
};

TEST(ServerCommandLine, BadArgumentsExitWithTwoAndOneLine) {
  const std::filesystem::path folder = MakeTempFolder("cli");
  // 70000 is above 65535, the highest port number, so the address has the right shape but the
  // wrong range.
  const std::vector<CommandLineCase> cases = {
      {{"--threads", "0"}, "--threads"},
      {{"--listen", "nowhere"}, "--listen"},
      {{"--listen", "127.0.0.1:70000"}, "--listen"},
      {{"--verify-workers", "many"}, "--verify-workers"},
      {{"--frobnicate"}, "frobnicate"},
  };
  for (const CommandLineCase& each : cases) {
    ServerProcess server;
    // Start is expected to return false because these processes exit without serving. Wait then
    // gives the exit code: 2 for a bad command line, 0 for help and 1 for a database address that
    // is not understood.
    EXPECT_FALSE(server.Start(each.arguments, folder / "cli.log", 10));
    EXPECT_EQ(server.Wait(), 2) << each.mentions;
    const std::string log = server.Log();
    EXPECT_THAT(log, ::testing::HasSubstr(each.mentions));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // The next case uses the same path and counts lines, so this case's output must be gone by
    // then.
    std::filesystem::remove(folder / "cli.log");
  }
  ServerProcess help;
  EXPECT_FALSE(help.Start({"--help"}, folder / "cli.log", 10));
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_THAT(help.FirstLine(), ::testing::HasSubstr("voltrix-server"));

  ServerProcess badDatabase;
  EXPECT_FALSE(badDatabase.Start({"--database", "mysql://somewhere", "--listen", "127.0.0.1:0"}, folder / "db.log", 10));
  EXPECT_EQ(badDatabase.Wait(), 1);
  EXPECT_THAT(badDatabase.Log(), ::testing::HasSubstr("sqlite:FILE or a postgresql://"));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace voltrix::server
