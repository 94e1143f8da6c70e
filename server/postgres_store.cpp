// The PostgreSQL back end: a pool of libpq connections, every statement with its values as
// parameters. Instances share the database and nothing else, so any number may serve it.
#include <libpq-fe.h>

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "server/run_store.h"

namespace voltrix::server {

namespace {

// A migration lock key of our own, so instances that start together migrate one at a time.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7100301)";

// Writes the shortest text that reads back as the same double, whatever the locale, so a time
// loses nothing on its way into a parameter.
std::string Number(double value) {
  char buffer[40];
  const auto [end, problem] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return problem == std::errc{} ? std::string(buffer, end) : "0";
}

double ReadDouble(const char* text) {
  double value = 0.0;
  std::from_chars(text, text + std::char_traits<char>::length(text), value);
  return value;
}

// Reads a column sent as text, wide enough for the 64-bit run ids. Text that is not a number gives
// 0.
long long ReadInteger(const char* text) {
  long long value = 0;
  std::from_chars(text, text + std::char_traits<char>::length(text), value);
  return value;
}

// One statement's result, freed with it.
class Result {
 public:
  // Takes ownership. A null result, which libpq returns when it is out of memory, is accepted: its
  // status reads as a fatal error, so Ok is false.
  explicit Result(PGresult* result) : result(result) {}
  ~Result() { PQclear(result); }
  // A copy would clear the same result twice.
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  // Statements without rows and queries with rows report success under different codes.
  bool Ok() const {
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }
  int Rows() const { return PQntuples(result); }
  // The text belongs to the result, so callers copy or convert it before the Result goes out of
  // scope.
  const char* At(int row, int column) const { return PQgetvalue(result, row, column); }
  PGresult* Raw() const { return result; }

 private:
  PGresult* result;
};

// Reads the connection's latest error, so it must be called before the next statement on that
// connection replaces it.
std::string Problem(PGconn* connection, const std::string& what) {
  std::string message = connection ? PQerrorMessage(connection) : "out of memory";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // libpq's messages may run over several lines; the log takes one.
  for (char& c : message)
    if (c == '\n') c = ' ';
  return what + ": " + message;
}

// May be used by several threads once Open has succeeded: each operation holds a Lease on one
// connection until it returns. Results are declared after the lease, so they are freed before the
// connection goes back to the pool.
class PostgresStore final : public RunStore {
 public:
  // Closes the connections through `all`, which also holds one that failed to open. No lease may
  // be outstanding by then.
  ~PostgresStore() override {
    for (PGconn* connection : all) PQfinish(connection);
  }

  bool Open(const std::string& address, int connections, std::string& error) {
    for (int i = 0; i < std::max(1, connections); ++i) {
      PGconn* connection = PQconnectdb(address.c_str());
      // Recorded before the status is tested, because libpq wants a failed connection finished
      // too.
      all.push_back(connection);
      if (PQstatus(connection) != CONNECTION_OK)
        return error = Problem(connection, "cannot connect to the database"), false;
      idle.push_back(connection);
    }
    // Uses a connection without a lease, as no other thread has the store yet.
    return Migrate(all.front(), error);
  }

  std::optional<std::string> Add(const StoredRun& run) override {
    Lease lease(*this);
    // One statement is one transaction: the run is stored whole or not at all.
    if (!Insert(lease.connection, run)) return Problem(lease.connection, "cannot store the run");
    return std::nullopt;
  }

  std::optional<std::string> AddHouseRun(const std::string& road, int vehicleType,
                                         const std::optional<StoredRun>& run) override {
    // The mark in house_runs_made and the run itself share one transaction, so a failure leaves
    // neither. Without a run only the mark is stored, and HouseRuns then lists the road and class
    // all the same.
    Lease lease(*this);
    std::string error, ignored;
    if (!Simple(lease.connection, "BEGIN", error)) return error;
    const std::string type = std::to_string(vehicleType);
    const char* values[] = {road.c_str(), type.c_str()};
    // The conflict clause makes a second attempt succeed with 0 rows, so the row count shows who
    // came first: "1" for a new mark, "0" for one already there.
    Result marked(Exec(lease.connection,
                       "INSERT INTO house_runs_made (road, vehicle_type) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                       values, 2));
    // Another instance recorded it first: its run stands.
    const bool first = marked.Ok() && std::string_view(PQcmdTuples(marked.Raw())) == "1";
    if (!marked.Ok() || (first && run && !Insert(lease.connection, *run))) {
      // Taken before the rollback, which would replace the connection's error message.
      const std::string problem = Problem(lease.connection, "cannot record a house run");
      // Without it the connection would return to the pool inside a failed transaction, and
      // PostgreSQL would refuse the next statements on it.
      Simple(lease.connection, "ROLLBACK", ignored);
      return problem;
    }
    if (!Simple(lease.connection, "COMMIT", error)) return error;
    return std::nullopt;
  }

 private:
  // Also true when a unique index turns the row away, such as a second house run for the same road
  // and class: the conflict clause makes that a success without a new row.
  static bool Insert(PGconn* connection, const StoredRun& run) {
    // These strings need names because `values` holds only pointers into them, which must stay
    // valid until Exec returns.
    const std::string vehicle = std::to_string(run.vehicle), type = std::to_string(run.vehicleType);
    const std::string total = Number(run.totalTime), time = Number(run.runTime);
    const std::string commands = std::to_string(run.commands), house = run.house ? "1" : "0";
    const char* values[] = {run.road.c_str(), run.userName.c_str(), vehicle.c_str(), type.c_str(), total.c_str(),
                            time.c_str(), run.program.c_str(), commands.c_str(), house.c_str()};
    Result inserted(Exec(connection,
                         "INSERT INTO runs (road, user_name, vehicle, vehicle_type, total_time, run_time, program,"
                         " commands, house) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT DO NOTHING",
                         values, 9));
    return inserted.Ok();
  }

 public:

  // Newest first, since ids grow with each insertion. A failed query gives an empty list, which
  // the caller cannot tell from a road without runs.
  std::vector<StoredRun> Recent(const std::string& road, int vehicleType, const std::string& excludeUser,
                                int limit) override {
    Lease lease(*this);
    const std::string type = std::to_string(vehicleType), count = std::to_string(limit);
    const char* values[] = {road.c_str(), type.c_str(), excludeUser.c_str(), count.c_str()};
    Result rows(Exec(lease.connection,
                     "SELECT id, road, user_name, vehicle, vehicle_type, total_time, run_time, program, commands, house"
                     " FROM runs WHERE road = $1 AND vehicle_type = $2 AND user_name <> $3 ORDER BY id DESC LIMIT $4",
                     values, 4));
    std::vector<StoredRun> runs;
    if (!rows.Ok()) return runs;
    for (int row = 0; row < rows.Rows(); ++row) {
      StoredRun run;
      // The column numbers follow the order of the SELECT list, so the two have to change
      // together.
      run.id = ReadInteger(rows.At(row, 0));
      run.road = rows.At(row, 1);
      run.userName = rows.At(row, 2);
      run.vehicle = static_cast<int>(ReadInteger(rows.At(row, 3)));
      run.vehicleType = static_cast<int>(ReadInteger(rows.At(row, 4)));
      run.totalTime = static_cast<float>(ReadDouble(rows.At(row, 5)));
      run.runTime = static_cast<float>(ReadDouble(rows.At(row, 6)));
      run.program = rows.At(row, 7);
      run.commands = static_cast<int>(ReadInteger(rows.At(row, 8)));
      run.house = ReadInteger(rows.At(row, 9)) != 0;
      runs.push_back(std::move(run));
    }
    return runs;
  }

  // The three lists stay in step: the same index in each belongs to the same run. The query sets
  // no order of rows.
  RoadFigures Figures(const std::string& road) override {
    Lease lease(*this);
    const char* values[] = {road.c_str()};
    Result rows(Exec(lease.connection, "SELECT total_time, run_time, commands FROM runs WHERE road = $1", values, 1));
    RoadFigures figures;
    if (!rows.Ok()) return figures;
    for (int row = 0; row < rows.Rows(); ++row) {
      figures.totalTimes.push_back(static_cast<float>(ReadDouble(rows.At(row, 0))));
      figures.runTimes.push_back(static_cast<float>(ReadDouble(rows.At(row, 1))));
      figures.commands.push_back(static_cast<int>(ReadInteger(rows.At(row, 2))));
    }
    return figures;
  }

  std::vector<std::pair<std::string, int>> HouseRuns() override {
    Lease lease(*this);
    Result rows(Exec(lease.connection, "SELECT road, vehicle_type FROM house_runs_made", nullptr, 0));
    std::vector<std::pair<std::string, int>> pairs;
    if (!rows.Ok()) return pairs;
    for (int row = 0; row < rows.Rows(); ++row)
      pairs.emplace_back(rows.At(row, 0), static_cast<int>(ReadInteger(rows.At(row, 1))));
    return pairs;
  }

  // A failure gives an empty optional instead of 0, so it differs from an empty table.
  std::optional<std::int64_t> Count() override {
    Lease lease(*this);
    Result rows(Exec(lease.connection, "SELECT count(*) FROM runs", nullptr, 0));
    if (!rows.Ok() || rows.Rows() != 1) return std::nullopt;
    return ReadInteger(rows.At(0, 0));
  }

  const char* Kind() const override { return "postgresql"; }

 private:
  // Borrows one connection and waits while none is idle. A thread must not hold two: with a pool
  // of one, the second would wait for the first for ever.
  struct Lease {
    explicit Lease(PostgresStore& store) : store(store) {
      std::unique_lock<std::mutex> lock(store.poolMutex);
      // The condition is tested again after each wake-up, as another thread may have taken the
      // connection first.
      store.returned.wait(lock, [&] { return !store.idle.empty(); });
      connection = store.idle.back();
      store.idle.pop_back();
      // Reopening a connection can take long; the other threads can use the pool meanwhile.
      lock.unlock();
      // A connection the database dropped (a restart, a failover) is opened again once.
      if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
    }
    ~Lease() {
      {
        // The inner block releases the mutex before the notification, so the woken thread does not
        // run straight into it.
        const std::lock_guard<std::mutex> lock(store.poolMutex);
        store.idle.push_back(connection);
      }
      store.returned.notify_one();
    }
    PostgresStore& store;
    PGconn* connection = nullptr;
  };

  // Parameters go out as text with their types left to the server, and the final 0 asks for text
  // results, which ReadInteger and ReadDouble depend on.
  static PGresult* Exec(PGconn* connection, const char* sql, const char* const* values, int count) {
    return PQexecParams(connection, sql, count, nullptr, values, nullptr, nullptr, 0);
  }

  // PQexec accepts several statements in one string, which the migrations need, but takes no
  // parameters; it is called here with fixed SQL only.
  static bool Simple(PGconn* connection, const char* sql, std::string& error) {
    Result result(PQexec(connection, sql));
    if (!result.Ok()) return error = Problem(connection, "database"), false;
    return true;
  }

  // Runs everything in one transaction, so a failure at any step leaves the schema as it was. The
  // lock lasts until that transaction ends; an instance that waited for it then reads the version
  // the first one committed.
  bool Migrate(PGconn* connection, std::string& error) {
    if (!Simple(connection, "BEGIN", error)) return false;
    std::string ignored;
    if (!Simple(connection, kMigrationLock, error) ||
        !Simple(connection, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", error)) {
      Simple(connection, "ROLLBACK", ignored);
      return false;
    }
    Result current(PQexec(connection, "SELECT coalesce(max(version), 0) FROM schema_version"));
    const std::vector<std::string>& migrations = Migrations(true);
    // -1 stands for a version that could not be read. An empty table gives 0, so every migration
    // runs.
    int version = current.Ok() && current.Rows() == 1 ? static_cast<int>(ReadInteger(current.At(0, 0))) : -1;
    if (version < 0 || version > static_cast<int>(migrations.size())) {
      Simple(connection, "ROLLBACK", ignored);
      return error = version < 0 ? Problem(connection, "cannot read the schema version")
                                 : "the database's schema is newer than this server",
             false;
    }
    // The version is the number of migrations already applied and so the index of the next one:
    // from 1, with two in the list, only index 1 runs and 2 is recorded. At 2 the loop does
    // nothing.
    for (; version < static_cast<int>(migrations.size()); ++version) {
      const std::string next = std::to_string(version + 1);
      const char* values[] = {next.c_str()};
      Result recorded(Exec(connection, "INSERT INTO schema_version (version) VALUES ($1)", values, 1));
      if (!Simple(connection, migrations[static_cast<std::size_t>(version)].c_str(), error) || !recorded.Ok()) {
        if (!recorded.Ok()) error = Problem(connection, "cannot record the schema version");
        Simple(connection, "ROLLBACK", ignored);
        return false;
      }
    }
    return Simple(connection, "COMMIT", error);
  }

  // Guards `idle` alone; `all` is filled in Open and does not change afterwards.
  std::mutex poolMutex;
  std::condition_variable returned;
  std::vector<PGconn*> idle;
  std::vector<PGconn*> all;
};

}  // namespace

std::unique_ptr<RunStore> OpenPostgresStore(const std::string& address, int connections, std::string& error) {
  auto store = std::make_unique<PostgresStore>();
  // On failure the store is destroyed here, which closes the connections opened so far, and
  // `error` holds the reason.
  if (!store->Open(address, connections, error)) return nullptr;
  return store;
}

}  // namespace voltrix::server
