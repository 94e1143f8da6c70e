// The SQLite back end: one file in WAL mode, one writing connection and a pool of readers,
// so readers never wait for a writer and a killed process leaves only whole transactions.
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

#include "server/run_store.h"

namespace voltrix::server {

namespace {

// Runs and the marks of house runs already made are kept in SQLite and served through the RunStore
// interface. Opening the store brings the schema up to date on the writing connection, then opens
// the readers. After that, each write holds the write mutex for one whole transaction, while each
// query borrows a reader through a Lease that hands it back on return. Connections cache their
// prepared statements by slot number, and the writer and the readers use the same numbers for
// different SQL.
constexpr const char* kSelectRecent =
    "SELECT id, road, user_name, vehicle, vehicle_type, total_time, run_time, program, commands, house"
    " FROM runs WHERE road = ?1 AND vehicle_type = ?2 AND user_name <> ?3 ORDER BY id DESC LIMIT ?4";
// A row that breaks a uniqueness constraint is skipped while the step still ends in SQLITE_DONE,
// so Insert reports success for a duplicate.
constexpr const char* kInsert =
    "INSERT INTO runs (road, user_name, vehicle, vehicle_type, total_time, run_time, program, commands, house)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT DO NOTHING";

// SQLite leaves the handle null only when it cannot allocate one, hence the fixed text for that
// case.
std::string Problem(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// One connection with its statements prepared once.
class Connection {
 public:
  // Statements go first, because sqlite3_close refuses to close a connection that still has any.
  // Unused slots are null, which sqlite3_finalize ignores.
  ~Connection() {
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  bool Open(const std::string& file, std::string& error) {
    // NOMUTEX drops SQLite's own locking on the connection, so two threads must not use it at
    // once: writeMutex keeps that rule for the writer and Lease for the readers.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      return error = Problem(db, "cannot open the database " + file), false;
    // Waits up to 10 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 10000);
    // FULL: a run the uploader was told is stored survives a power cut, not only a crash.
    // Pages are read through a shared mapping of the file rather than copied in by a system call
    // each: an opponent request reads a hundred rows, and a reader per request thread would
    // otherwise keep a hundred private copies of the same pages.
    return Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"
                " PRAGMA mmap_size=1073741824;",
                error);
  }
  // Runs one or more statements separated by semicolons and stops at the first that fails. It does
  // not roll back, so a caller with an open transaction must do that.
  bool Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = std::string("database: ") + (message ? message : "unknown error");
    sqlite3_free(message);
    return false;
  }
  // The slot alone identifies a statement: once it is filled, the SQL passed in is ignored, so a
  // number must stand for one text per connection. A failed preparation leaves the slot null and
  // is tried again on the next call.
  sqlite3_stmt* Prepared(int which, const char* sql) {
    // Slots may be filled in any order: asking for slot 2 first grows the vector to three and
    // leaves 0 and 1 null.
    if (statements.size() <= static_cast<std::size_t>(which)) statements.resize(static_cast<std::size_t>(which) + 1);
    sqlite3_stmt*& statement = statements[static_cast<std::size_t>(which)];
    if (!statement && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
      statement = nullptr;
    if (statement) {
      // Resetting does not clear bindings, so both calls are needed to keep values of an earlier
      // use out of this one.
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
    }
    return statement;
  }
  sqlite3* db = nullptr;

 private:
  std::vector<sqlite3_stmt*> statements;
};

// Parameters count from 1, whereas result columns count from 0. SQLITE_TRANSIENT makes SQLite copy
// the text, so the string need not outlive the call.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// An SQL NULL comes back as an empty string. The text is fetched before its length, since the
// fetch may convert the value and change its byte count.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

class SqliteStore final : public RunStore {
 public:
  bool Open(const std::string& file, int readers, std::string& error) {
    writer = std::make_unique<Connection>();
    // The writer goes first so that the tables exist before any reader is opened.
    if (!writer->Open(file, error) || !Migrate(error)) return false;
    // At least one reader is opened even for zero or a negative count; with an empty pool every
    // Lease would wait forever.
    for (int i = 0; i < std::max(1, readers); ++i) {
      auto reader = std::make_unique<Connection>();
      if (!reader->Open(file, error)) return false;
      idle.push_back(reader.get());
      all.push_back(std::move(reader));
    }
    return true;
  }

  // Returns nothing on success and the problem's text otherwise.
  std::optional<std::string> Add(const StoredRun& run) override {
    const std::lock_guard<std::mutex> lock(writeMutex);
    std::string error;
    // IMMEDIATE takes the write lock at the start, so any wait for another process happens here
    // and not halfway through the transaction.
    if (!writer->Exec("BEGIN IMMEDIATE", error)) return error;
    // Insert has already rolled back when it returns a problem, so there is nothing left to undo
    // here.
    if (std::optional<std::string> problem = Insert(run)) return problem;
    if (!writer->Exec("COMMIT", error)) {
      // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail. The
      // rollback gets its own string so that the commit's error is the one returned.
      std::string ignored;
      writer->Exec("ROLLBACK", ignored);
      return error;
    }
    return std::nullopt;
  }

  // The mark and the run share one transaction, so neither is stored without the other. Without a
  // run, only the mark is recorded.
  std::optional<std::string> AddHouseRun(const std::string& road, int vehicleType,
                                         const std::optional<StoredRun>& run) override {
    const std::lock_guard<std::mutex> lock(writeMutex);
    std::string error;
    if (!writer->Exec("BEGIN IMMEDIATE", error)) return error;
    sqlite3_stmt* mark =
        writer->Prepared(2, "INSERT INTO house_runs_made (road, vehicle_type) VALUES (?1, ?2) ON CONFLICT DO NOTHING");
    if (!mark) {
      writer->Exec("ROLLBACK", error);
      return Problem(writer->db, "cannot record a house run");
    }
    BindText(mark, 1, road);
    sqlite3_bind_int(mark, 2, vehicleType);
    const int stepped = sqlite3_step(mark);
    sqlite3_reset(mark);
    if (stepped != SQLITE_DONE) {
      // The message is copied before the rollback, which would replace the connection's last
      // error.
      const std::string problem = Problem(writer->db, "cannot record a house run");
      writer->Exec("ROLLBACK", error);
      return problem;
    }
    // Another instance recorded it first: its run stands.
    if (sqlite3_changes(writer->db) == 1 && run)
      if (std::optional<std::string> problem = Insert(*run)) return problem;
    if (!writer->Exec("COMMIT", error)) {
      std::string ignored;
      writer->Exec("ROLLBACK", ignored);
      return error;
    }
    return std::nullopt;
  }

 private:
  // The insert of a run inside the writer's open transaction; rolls it back on failure.
  std::optional<std::string> Insert(const StoredRun& run) {
    std::string error;
    // Slot 0 of the writer; Migrate uses slot 1 and AddHouseRun slot 2.
    sqlite3_stmt* insert = writer->Prepared(0, kInsert);
    if (!insert) {
      writer->Exec("ROLLBACK", error);
      return Problem(writer->db, "cannot store the run");
    }
    BindText(insert, 1, run.road);
    BindText(insert, 2, run.userName);
    sqlite3_bind_int(insert, 3, run.vehicle);
    sqlite3_bind_int(insert, 4, run.vehicleType);
    sqlite3_bind_double(insert, 5, run.totalTime);
    sqlite3_bind_double(insert, 6, run.runTime);
    BindText(insert, 7, run.program);
    sqlite3_bind_int(insert, 8, run.commands);
    sqlite3_bind_int(insert, 9, run.house ? 1 : 0);
    const int stepped = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (stepped != SQLITE_DONE) {
      const std::string problem = Problem(writer->db, "cannot store the run");
      writer->Exec("ROLLBACK", error);
      return problem;
    }
    return std::nullopt;
  }

 public:

  // Returns the newest runs first, at most `limit` of them, since ids are sorted in descending
  // order.
  std::vector<StoredRun> Recent(const std::string& road, int vehicleType, const std::string& excludeUser,
                                int limit) override {
    Lease lease(*this);
    std::vector<StoredRun> runs;
    sqlite3_stmt* select = lease->Prepared(0, kSelectRecent);
    if (!select) return runs;
    BindText(select, 1, road);
    sqlite3_bind_int(select, 2, vehicleType);
    // No name is empty, so "<> ''" keeps every run.
    BindText(select, 3, excludeUser);
    sqlite3_bind_int(select, 4, limit);
    while (sqlite3_step(select) == SQLITE_ROW) {
      StoredRun run;
      run.id = sqlite3_column_int64(select, 0);
      run.road = ColumnText(select, 1);
      run.userName = ColumnText(select, 2);
      run.vehicle = sqlite3_column_int(select, 3);
      run.vehicleType = sqlite3_column_int(select, 4);
      // SQLite stores reals as doubles; a value that began as a float survives the widening and
      // this cast unchanged.
      run.totalTime = static_cast<float>(sqlite3_column_double(select, 5));
      run.runTime = static_cast<float>(sqlite3_column_double(select, 6));
      run.program = ColumnText(select, 7);
      run.commands = sqlite3_column_int(select, 8);
      run.house = sqlite3_column_int(select, 9) != 0;
      runs.push_back(std::move(run));
    }
    sqlite3_reset(select);
    return runs;
  }

  // The three lists run in parallel: index i in each belongs to the same run. Runs of every
  // vehicle type and house runs are included, in no promised order.
  RoadFigures Figures(const std::string& road) override {
    Lease lease(*this);
    RoadFigures figures;
    sqlite3_stmt* select = lease->Prepared(1, "SELECT total_time, run_time, commands FROM runs WHERE road = ?1");
    if (!select) return figures;
    BindText(select, 1, road);
    while (sqlite3_step(select) == SQLITE_ROW) {
      figures.totalTimes.push_back(static_cast<float>(sqlite3_column_double(select, 0)));
      figures.runTimes.push_back(static_cast<float>(sqlite3_column_double(select, 1)));
      figures.commands.push_back(sqlite3_column_int(select, 2));
    }
    sqlite3_reset(select);
    return figures;
  }

  // Lists the marks, not the runs, so a pair recorded without a run appears too.
  std::vector<std::pair<std::string, int>> HouseRuns() override {
    Lease lease(*this);
    std::vector<std::pair<std::string, int>> pairs;
    sqlite3_stmt* select = lease->Prepared(2, "SELECT road, vehicle_type FROM house_runs_made");
    if (!select) return pairs;
    while (sqlite3_step(select) == SQLITE_ROW) pairs.emplace_back(ColumnText(select, 0), sqlite3_column_int(select, 1));
    sqlite3_reset(select);
    return pairs;
  }

  // An empty result means the count could not be read, which is different from a count of 0.
  std::optional<std::int64_t> Count() override {
    Lease lease(*this);
    sqlite3_stmt* select = lease->Prepared(3, "SELECT count(*) FROM runs");
    if (!select || sqlite3_step(select) != SQLITE_ROW) return std::nullopt;
    const std::int64_t count = sqlite3_column_int64(select, 0);
    // The query stops at its only row without reaching the end, so this reset is what ends its
    // read transaction before the reader goes back to the pool.
    sqlite3_reset(select);
    return count;
  }

  const char* Kind() const override { return "sqlite"; }

 private:
  // A reader lent for one call.
  class Lease {
   public:
    // Blocks until a reader is idle. A thread must not take a second lease while holding one: with
    // a pool of one it would wait for itself.
    explicit Lease(SqliteStore& store) : store(store) {
      std::unique_lock<std::mutex> lock(store.poolMutex);
      store.returned.wait(lock, [&] { return !store.idle.empty(); });
      // Taking from the back reuses the reader returned last, whose statements and cached pages
      // are likeliest to be ready.
      connection = store.idle.back();
      store.idle.pop_back();
    }
    ~Lease() {
      {
        const std::lock_guard<std::mutex> lock(store.poolMutex);
        store.idle.push_back(connection);
      }
      // Notified after the lock is released, so the woken thread need not wait for it. One reader
      // came back, so one waiter is enough.
      store.returned.notify_one();
    }
    Connection* operator->() { return connection; }

   private:
    SqliteStore& store;
    Connection* connection;
  };

  // Applies the outstanding migrations in a single transaction, so a failure leaves the old schema
  // whole and a second process starting on the same file waits its turn.
  bool Migrate(std::string& error) {
    if (!writer->Exec("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);", error))
      return false;
    sqlite3_stmt* select = writer->Prepared(1, "SELECT coalesce(max(version), 0) FROM schema_version");
    // An empty table gives 0, a new database; -1 marks a failed read.
    int version = select && sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int(select, 0) : -1;
    // The query still stands on its row; the reset ends it before the migrations change the
    // schema.
    if (select) sqlite3_reset(select);
    std::string ignored;
    const std::vector<std::string>& migrations = Migrations(false);
    if (version < 0 || version > static_cast<int>(migrations.size())) {
      writer->Exec("ROLLBACK", ignored);
      return error = version < 0 ? Problem(writer->db, "cannot read the schema version")
                                 : "the database's schema is newer than this server",
             false;
    }
    // The version is the number of migrations applied and so also the index of the next. With
    // version 1 and three migrations, indexes 1 and 2 run and are recorded as 2 and 3.
    for (; version < static_cast<int>(migrations.size()); ++version) {
      const std::string record = "INSERT INTO schema_version (version) VALUES (" + std::to_string(version + 1) + ")";
      if (!writer->Exec(migrations[static_cast<std::size_t>(version)].c_str(), error) ||
          !writer->Exec(record.c_str(), error)) {
        writer->Exec("ROLLBACK", ignored);
        return false;
      }
    }
    return writer->Exec("COMMIT", error);
  }

  std::mutex writeMutex;
  std::unique_ptr<Connection> writer;
  std::mutex poolMutex;
  std::condition_variable returned;
  // Borrowed pointers to the readers not on loan; `all` owns them and keeps them alive until the
  // store goes.
  std::vector<Connection*> idle;
  std::vector<std::unique_ptr<Connection>> all;
};

}  // namespace

// Returns null with `error` set on failure; whatever was opened by then is closed with the store.
// `connections` counts the readers only, as the writer comes on top.
std::unique_ptr<RunStore> OpenSqliteStore(const std::string& file, int connections, std::string& error) {
  auto store = std::make_unique<SqliteStore>();
  if (!store->Open(file, connections, error)) return nullptr;
  return store;
}

}  // namespace voltrix::server
