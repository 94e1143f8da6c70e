#include "platform/prefs/preference_store.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "platform/util/data_folder.h"
#include "platform/util/log.h"

namespace voltrix {
namespace {

// Marks the file as this game's store ("Vltx"), so another program's database is not mistaken
// for one; the schema version says which layout of the table it holds.
constexpr int kApplicationId = 0x566c7478;
constexpr int kSchemaVersion = 1;
// The whole schema. SQLite keeps this text verbatim, which lets the check compare it exactly.
constexpr const char* kSchema =
    "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY, "
    "kind INTEGER NOT NULL CHECK (kind IN (0, 1, 2)), value) WITHOUT ROWID";
// How long a write waits for another process's write to finish before it gives up.
constexpr int kBusyMilliseconds = 5000;

// The type a key holds, as the kind column stores it.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

// What went wrong opening a file: damage moves the file aside, anything else keeps it.
enum class Failure { None, Damaged, Unavailable };

struct Opened {
  sqlite3* db = nullptr;
  Failure failure = Failure::None;
  std::string reason;
};

bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Reason(sqlite3* db, int code) {
  return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* statement) : statement(statement) {}
  ~Statement() { sqlite3_finalize(statement); }
  Statement(Statement&& other) noexcept : statement(std::exchange(other.statement, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    std::swap(statement, other.statement);
    return *this;
  }
  sqlite3_stmt* get() const { return statement; }

 private:
  sqlite3_stmt* statement = nullptr;
};

// Resets a statement when a use of it ends, so it never holds a read snapshot (which would hide
// other processes' writes and keep the log from being checkpointed).
class ResetOnExit {
 public:
  explicit ResetOnExit(sqlite3_stmt* statement) : statement(statement) {}
  ~ResetOnExit() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  sqlite3_stmt* statement;
};

// Prepares constant SQL (never text built from keys or values).
int Prepare(sqlite3* db, const char* sql, Statement& out) {
  sqlite3_stmt* statement = nullptr;
  const int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  out = Statement(statement);
  return code;
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  // A non-null pointer even for an empty text: a null one would store NULL, not "".
  return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                             SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Runs a constant statement that returns at most one row and gives its first column as text.
// Returns the SQLite code of the failure, or SQLITE_OK.
int QueryText(sqlite3* db, const char* sql, std::string& first, int* rows = nullptr) {
  Statement statement;
  int code = Prepare(db, sql, statement);
  if (code != SQLITE_OK) return code;
  int count = 0;
  while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
    if (count++ == 0) {
      const auto* text = sqlite3_column_text(statement.get(), 0);
      first = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
  }
  if (rows != nullptr) *rows = count;
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

int CreateSchema(sqlite3* db) {
  const std::string setup = std::string(kSchema) +
                            "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  return sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
}

// Inside one write transaction, so two processes opening a new file at once cannot both
// create the table: a fresh, empty database gets the schema; one that already holds exactly our
// schema is used; anything else is someone else's file or a layout we do not know.
Opened CheckSchema(sqlite3* db) {
  int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    return {nullptr, IsDamage(code) ? Failure::Damaged : Failure::Unavailable, Reason(db, code)};
  }
  std::string applicationId, version, objects, schema;
  int objectCount = 0;
  code = QueryText(db, "PRAGMA application_id", applicationId);
  if (code == SQLITE_OK) code = QueryText(db, "PRAGMA user_version", version);
  if (code == SQLITE_OK) {
    code = QueryText(db, "SELECT sql FROM sqlite_schema WHERE name = 'prefs' AND type = 'table'",
                     schema);
  }
  if (code == SQLITE_OK)
    code = QueryText(db, "SELECT name FROM sqlite_schema", objects, &objectCount);

  Opened result;
  if (code != SQLITE_OK) {
    result = {nullptr, IsDamage(code) ? Failure::Damaged : Failure::Unavailable, Reason(db, code)};
  } else if (objectCount == 0 && applicationId == "0" && version == "0") {
    code = CreateSchema(db);
    if (code != SQLITE_OK) result = {nullptr, Failure::Unavailable, Reason(db, code)};
  } else if (applicationId != std::to_string(kApplicationId)) {
    result = {nullptr, Failure::Damaged, "it is not a preference store of this game"};
  } else if (version != std::to_string(kSchemaVersion)) {
    result = {nullptr, Failure::Damaged,
              "it has layout version " + version + ", not " + std::to_string(kSchemaVersion)};
  } else if (objectCount != 1 || schema != kSchema) {
    result = {nullptr, Failure::Damaged, "its table layout is not the one this game writes"};
  }
  if (result.failure != Failure::None) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
  }
  code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return {nullptr, Failure::Unavailable, Reason(db, code)};
  return {db, Failure::None, {}};
}

// Opens and checks a store file, in the order that gives the clearest reason for a bad one.
Opened OpenFile(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int code =
      sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  const auto fail = [&](Failure failure, std::string reason) {
    sqlite3_close(db);
    return Opened{nullptr, failure, std::move(reason)};
  };
  const auto failWith = [&](int failed) {
    return fail(IsDamage(failed) ? Failure::Damaged : Failure::Unavailable, Reason(db, failed));
  };
  if (code != SQLITE_OK) return failWith(code);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyMilliseconds);

  // Nothing below writes to the file until it is known to be ours (or new), so a damaged or
  // foreign file is moved aside exactly as it was found.
  code = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return failWith(code);

  // 1. Is it a sound database at all?
  std::string check;
  int rows = 0;
  code = QueryText(db, "PRAGMA quick_check", check, &rows);
  if (code != SQLITE_OK) return failWith(code);
  if (check != "ok" || rows != 1) {
    return fail(Failure::Damaged, "it failed SQLite's quick check: " + check);
  }

  // 2. Is it our store? (A new file gets the schema here.)
  Opened checked = CheckSchema(db);
  if (checked.failure != Failure::None) return fail(checked.failure, checked.reason);

  // 3. Write-ahead log with a sync at every commit (synchronous = FULL above): a change is on
  // the disk when its Set returns, costs one append and one sync, and a process killed
  // mid-write leaves an unfinished transaction at the log's end that the next opener ignores.
  // Readers never block writers. The mode is kept in the file, so this is a no-op after the
  // first open.
  // Switching the mode needs the file to itself, and SQLite reports a clash at once rather than
  // waiting, so wait here: another process opening the same new store is done in milliseconds.
  std::string mode;
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMilliseconds);
  while ((code = QueryText(db, "PRAGMA journal_mode = WAL", mode)) != SQLITE_OK &&
         (code & 0xff) == SQLITE_BUSY && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (code != SQLITE_OK) return failWith(code);
  if (mode != "wal") {
    // The file system cannot share a log index: a rollback journal, synced at every commit, is
    // durable too, only slower.
    Log::Warning("Preference store " + file.string() + " cannot use a write-ahead log (" + mode +
                 " journal instead)");
  }
  return checked;
}

sqlite3* OpenMemory() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
          SQLITE_OK ||
      CreateSchema(db) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// "20240501T123456Z", for the names of moved-aside files.
std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(text, length);
}

// Renames without ever replacing an existing file. False with errno EEXIST when `to` exists.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system without no-replace renames: check first (a race here is harmless for a store
  // that only this user's game writes).
  std::error_code status;
  if (std::filesystem::exists(std::filesystem::symlink_status(to, status))) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves a damaged store (and its log, index or journal) to a name nothing else has.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::string& error) {
  const std::string base = file.string() + ".corrupt-" + UtcStamp();
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path target = n == 1 ? base : base + "-" + std::to_string(n);
    if (!RenameNoReplace(file, target)) {
      if (errno == EEXIST) continue;
      error = std::strerror(errno);
      return std::nullopt;
    }
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
      const std::filesystem::path from = file.string() + companion;
      std::error_code status;
      if (std::filesystem::exists(from, status)) {
        (void)RenameNoReplace(from, target.string() + companion);
      }
    }
    return target;
  }
  error = "too many earlier copies with the same time";
  return std::nullopt;
}

}  // namespace

struct PreferenceStore::Impl {
  std::filesystem::path file;
  sqlite3* db = nullptr;
  bool persistent = false;
  // A failed read or write has been logged and nothing has succeeded since: no more lines until
  // something works again, so a game writing every frame does not flood the log.
  bool failing = false;
  Statement get, set, remove, removeAll;
  // Open changes (nested ones count), whether the current one has failed, and why.
  int changeDepth = 0;
  bool changeFailed = false;
  std::string changeError;
  // The first thing that was not saved, for SaveProblem.
  std::string saveProblem;
  // Why the file could not be used, when the store lives in memory.
  std::string unavailable;

  ~Impl() {
    Rollback();
    // Statements first: a database with live statements does not close.
    get = Statement();
    set = Statement();
    remove = Statement();
    removeAll = Statement();
    sqlite3_close(db);
  }

  void Open() {
    std::string error;
    if (!CreateFolder(file.parent_path().empty() ? "." : file.parent_path(), error)) {
      UseMemory("its folder cannot be created: " + error);
      return;
    }
    Opened opened = OpenFile(file);
    if (opened.failure == Failure::Damaged) {
      const std::optional<std::filesystem::path> moved = MoveAside(file, error);
      if (!moved) {
        UseMemory(opened.reason + ", and it could not be moved aside: " + error);
        return;
      }
      Log::Warning("Preference store " + file.string() + " was unreadable (" + opened.reason +
                   "); moved it to " + moved->string() + " and started empty");
      opened = OpenFile(file);
    }
    if (opened.failure != Failure::None) {
      UseMemory(opened.reason);
      return;
    }
    db = opened.db;
    persistent = true;
    if (!PrepareStatements()) {
      const std::string reason = sqlite3_errmsg(db);
      get = Statement();
      set = Statement();
      remove = Statement();
      removeAll = Statement();
      sqlite3_close(db);
      db = nullptr;
      UseMemory(reason);
    }
  }

  void UseMemory(const std::string& reason) {
    unavailable = Problem("cannot be used (" + reason + ")");
    NoteProblem(unavailable);
    Log::Warning("Preference store " + file.string() + " cannot be used (" + reason +
                 "); keeping preferences in memory only, so they will be lost when the game quits");
    persistent = false;
    db = OpenMemory();
    if (db != nullptr && !PrepareStatements()) {
      sqlite3_close(db);
      db = nullptr;
    }
  }

  bool PrepareStatements() {
    return Prepare(db, "SELECT kind, value FROM prefs WHERE key = ?1", get) == SQLITE_OK &&
           Prepare(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)",
                   set) == SQLITE_OK &&
           Prepare(db, "DELETE FROM prefs WHERE key = ?1", remove) == SQLITE_OK &&
           Prepare(db, "DELETE FROM prefs", removeAll) == SQLITE_OK;
  }

  void Succeeded() { failing = false; }

  // "preference store <file> <what>": the one form every failure is reported in.
  std::string Problem(const std::string& what) const { return "preference store " + file.string() + " " + what; }

  void NoteProblem(const std::string& problem) {
    if (saveProblem.empty()) saveProblem = problem;
  }

  // Logs a failed read or write (once until something works again) and gives its sentence.
  std::string Failed(const char* action, std::string_view key, int code) {
    std::string message = Problem(std::string("could not ") + action);
    if (!key.empty()) message += " \"" + std::string(key) + "\"";
    message += " (" + Reason(db, code) + ")";
    if (!failing) {
      failing = true;
      Log::Error(message);
    }
    return message;
  }

  // A write of an open change failed: the whole change will be rolled back.
  void FailChange(const std::string& message) {
    if (changeFailed) return;
    changeFailed = true;
    changeError = message;
  }

  bool InTransaction() const { return db != nullptr && sqlite3_get_autocommit(db) == 0; }

  void Rollback() {
    if (InTransaction()) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  void Begin() {
    changeFailed = false;
    changeError.clear();
    if (db == nullptr) return FailChange(Problem("cannot be opened"));
    const int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) FailChange(Failed("start a change", {}, code));
  }

  StoreResult Finish() {
    if (changeFailed) {
      Rollback();
      NoteProblem(changeError);
      return {false, changeError};
    }
    const int code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
      // A commit that did not happen is undone whole, never left half open.
      const std::string message = Failed("save a change", {}, code);
      Rollback();
      NoteProblem(message);
      return {false, message};
    }
    if (!persistent) return {false, unavailable};
    Succeeded();
    return {};
  }

  // Runs `read` on the row of `key` if it holds `kind`; false when it does not.
  template <typename Read>
  bool Find(std::string_view key, int kind, Read read) {
    if (get.get() == nullptr) return false;
    sqlite3_stmt* statement = get.get();
    ResetOnExit reset(statement);
    int code = BindText(statement, 1, key);
    if (code == SQLITE_OK) code = sqlite3_step(statement);
    if (code == SQLITE_DONE) {
      Succeeded();
      return false;
    }
    if (code != SQLITE_ROW) {
      Failed("read", key, code);
      return false;
    }
    Succeeded();
    if (kind >= 0 && sqlite3_column_int(statement, 0) != kind) return false;
    read(statement);
    return true;
  }

  // Runs a write statement after `bind` has bound its parameters.
  template <typename Bind>
  bool Write(Statement& which, const char* action, std::string_view key, Bind bind) {
    if (which.get() == nullptr) return false;
    // A failed change writes nothing more: it is rolled back whole at its end.
    if (changeDepth > 0 && changeFailed) return false;
    sqlite3_stmt* statement = which.get();
    ResetOnExit reset(statement);
    int code = bind(statement);
    if (code == SQLITE_OK) code = sqlite3_step(statement);
    if (code != SQLITE_DONE) {
      const std::string message = Failed(action, key, code);
      if (changeDepth > 0) FailChange(message);
      else NoteProblem(message);
      return false;
    }
    Succeeded();
    return persistent;
  }

  // Stores one value; `bindValue` binds it as parameter 3.
  template <typename BindValue>
  bool Set(std::string_view key, Kind kind, BindValue bindValue) {
    return Write(set, "save", key, [&](sqlite3_stmt* statement) {
      int code = BindText(statement, 1, key);
      if (code == SQLITE_OK) code = sqlite3_bind_int(statement, 2, kind);
      if (code == SQLITE_OK) code = bindValue(statement);
      return code;
    });
  }
};

PreferenceStore::PreferenceStore() : PreferenceStore(DefaultFile()) {}

PreferenceStore::PreferenceStore(const std::filesystem::path& file)
    : impl(std::make_unique<Impl>()) {
  impl->file = file;
  impl->Open();
}

PreferenceStore::~PreferenceStore() = default;
PreferenceStore::PreferenceStore(PreferenceStore&&) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&&) noexcept = default;

std::filesystem::path PreferenceStore::DefaultFile() { return DataFolder() / "prefs.db"; }

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  assert(impl && "using a preference store that was moved from");
  int result = defaultValue;
  impl->Find(key, kInt, [&](sqlite3_stmt* statement) {
    const sqlite3_int64 stored = sqlite3_column_int64(statement, 1);
    // Only this game writes the file, but an edited one must not overflow an int.
    if (stored >= std::numeric_limits<int>::min() && stored <= std::numeric_limits<int>::max()) {
      result = static_cast<int>(stored);
    }
  });
  return result;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  assert(impl && "using a preference store that was moved from");
  float result = defaultValue;
  impl->Find(key, kFloat, [&](sqlite3_stmt* statement) {
    // SQLite stores a NaN as NULL.
    result = sqlite3_column_type(statement, 1) == SQLITE_NULL
                 ? std::numeric_limits<float>::quiet_NaN()
                 : static_cast<float>(sqlite3_column_double(statement, 1));
  });
  return result;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  assert(impl && "using a preference store that was moved from");
  std::string result(defaultValue);
  impl->Find(key, kString, [&](sqlite3_stmt* statement) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, 1));
    const int bytes = sqlite3_column_bytes(statement, 1);
    result.assign(text != nullptr ? text : "", static_cast<std::size_t>(bytes));
  });
  return result;
}

float PreferenceStore::GetRecordFloat(std::string_view key) const {
  const float value = GetFloat(key);
  return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

int PreferenceStore::GetRecordInt(std::string_view key) const { return std::max(GetInt(key), 0); }

bool PreferenceStore::HasKey(std::string_view key) const {
  assert(impl && "using a preference store that was moved from");
  return impl->Find(key, -1, [](sqlite3_stmt*) {});
}

bool PreferenceStore::SetInt(std::string_view key, int value) {
  assert(impl && "using a preference store that was moved from");
  return impl->Set(key, kInt,
                   [&](sqlite3_stmt* statement) { return sqlite3_bind_int(statement, 3, value); });
}

bool PreferenceStore::SetFloat(std::string_view key, float value) {
  assert(impl && "using a preference store that was moved from");
  // A float is exact as a double, so the REAL column gives back the same bits.
  return impl->Set(key, kFloat, [&](sqlite3_stmt* statement) {
    return sqlite3_bind_double(statement, 3, value);
  });
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
  assert(impl && "using a preference store that was moved from");
  return impl->Set(key, kString,
                   [&](sqlite3_stmt* statement) { return BindText(statement, 3, value); });
}

bool PreferenceStore::DeleteKey(std::string_view key) {
  assert(impl && "using a preference store that was moved from");
  return impl->Write(impl->remove, "delete", key,
                     [&](sqlite3_stmt* statement) { return BindText(statement, 1, key); });
}

bool PreferenceStore::DeleteAll() {
  assert(impl && "using a preference store that was moved from");
  return impl->Write(impl->removeAll, "delete every key", {},
                     [](sqlite3_stmt*) { return SQLITE_OK; });
}

PreferenceChange PreferenceStore::BeginChange() {
  assert(impl && "using a preference store that was moved from");
  if (impl->changeDepth++ == 0) impl->Begin();
  return PreferenceChange(this);
}

std::string PreferenceStore::SaveProblem() const {
  assert(impl && "using a preference store that was moved from");
  return impl->saveProblem;
}

PreferenceChange::PreferenceChange(PreferenceChange&& other) noexcept
    : store(std::exchange(other.store, nullptr)) {}

PreferenceChange::~PreferenceChange() {
  if (store == nullptr || !store->impl) return;
  PreferenceStore::Impl& s = *store->impl;
  if (--s.changeDepth == 0) {
    s.Rollback();
  } else {
    // Its writes are already inside the outer change, which must not keep half of this one.
    s.FailChange(s.Problem("dropped a change without saving it"));
  }
}

StoreResult PreferenceChange::Commit() {
  assert(store && "committing a change twice");
  PreferenceStore::Impl& s = *std::exchange(store, nullptr)->impl;
  if (--s.changeDepth > 0) return s.changeFailed ? StoreResult{false, s.changeError} : StoreResult{};
  return s.Finish();
}

int CappedAdd(int value, int add) {
  int sum = 0;
  if (__builtin_add_overflow(value, add, &sum))
    return add > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return sum;
}

bool PreferenceStore::IsPersistent() const {
  assert(impl && "using a preference store that was moved from");
  return impl->persistent;
}

const std::filesystem::path& PreferenceStore::File() const {
  assert(impl && "using a preference store that was moved from");
  return impl->file;
}

}  // namespace voltrix
