#pragma once
// The game's only persistent state: a key-value store of settings and progress, in SQLite.
//
// A key holds one value of one type: int, float or string. Reading a key as another type than
// the one it holds gives the caller's default, never a conversion; setting a key with another
// type replaces it. A missing key reads as the default (0, 0.0 or the empty text).
//
// Durability: every Set and Delete is one SQLite transaction in write-ahead-log mode with
// synchronous=FULL, so when it returns true the change is in the log file and synced to the disk,
// and a game killed at any moment (or a power cut) leaves a readable store holding every change
// that had returned. A change cut off half way is simply absent.
//
// Several processes may use one store: writers wait for each other (up to a few seconds, then
// the write fails and says so); values are not cached, so every read sees the latest change any
// process has completed.
//
// Damage: a file that is not a database, fails SQLite's quick check, or is not a preference store
// of this game is moved aside to "<file>.corrupt-<UTC time>" (with "-2", "-3" ... if that name is
// taken; never deleted, never overwriting), a warning names both paths in the log, and the store
// starts empty. When the file cannot be used at all (a folder that cannot be created or written,
// a file without permission, a lock held for too long), the store keeps values in memory for this
// run only, says so once in the log, and its writes return false; the game goes on.
//
// All or nothing: BeginChange opens one transaction over several keys. While it is open every
// Set and Delete of the store (whoever calls it) joins it, reads see its writes, and nothing of
// it reaches the file until Commit; a change that fails, is never committed, or is cut off by a
// kill leaves the store exactly as it was before. Changes nest: only the outermost one commits.
//
// One thread at a time.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace voltrix {

/// Whether changes reached the file, and if not, why.
struct [[nodiscard]] StoreResult {
  bool saved = true;
  /// One sentence naming the store file and the reason; empty when saved.
  std::string error;
  explicit operator bool() const { return saved; }
};

class PreferenceStore;

/// An open all-or-nothing change of a store (see BeginChange). Rolled back when it goes
/// without a Commit.
class [[nodiscard]] PreferenceChange {
 public:
  /// Rolls the change back unless it was committed.
  ~PreferenceChange();
  /// Hands the open change on; the moved-from one no longer ends it.
  PreferenceChange(PreferenceChange&& other) noexcept;
  PreferenceChange& operator=(PreferenceChange&&) = delete;
  PreferenceChange(const PreferenceChange&) = delete;

  /// Makes every write since BeginChange durable at once. For a change inside another, only
  /// reports what has failed so far; the outermost Commit decides. Once per change.
  StoreResult Commit();

 private:
  friend class PreferenceStore;
  explicit PreferenceChange(PreferenceStore* store) : store(store) {}
  PreferenceStore* store;
};

/// `value` + `add`, stopping at the int range's ends instead of wrapping: for counters.
int CappedAdd(int value, int add);

/// A preference store on one file (or, when the file cannot be used, in memory).
class PreferenceStore {
 public:
  /// The store in DefaultFile().
  PreferenceStore();
  /// The store in `file`, created with its folder when missing. Never fails; see IsPersistent.
  explicit PreferenceStore(const std::filesystem::path& file);
  ~PreferenceStore();
  PreferenceStore(PreferenceStore&&) noexcept;
  PreferenceStore& operator=(PreferenceStore&&) noexcept;

  /// DataFolder()/prefs.db.
  static std::filesystem::path DefaultFile();

  /// The int stored under `key`, or `defaultValue` when the key is missing or holds another type.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  /// The float stored under `key`, or `defaultValue` when missing or of another type.
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  /// The string stored under `key`, or `defaultValue` when missing or of another type.
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  /// For records that only a real result can set (a best time, a least count): the float under
  /// `key` when it is finite and above 0, else 0, the "none yet" of such a record. A NaN (stored
  /// as NULL), an infinity, zero or a negative value reads as none.
  float GetRecordFloat(std::string_view key) const;
  /// As GetRecordFloat for ints: the int under `key` when above 0, else 0.
  int GetRecordInt(std::string_view key) const;
  /// True when `key` holds a value of any type.
  bool HasKey(std::string_view key) const;

  /// Stores `value` under `key`, replacing what it held. True when the change is durably in the
  /// file; false when it could not be saved (in a memory-only store the value is still kept for
  /// this run).
  [[nodiscard]] bool SetInt(std::string_view key, int value);
  /// As SetInt. Every float keeps its exact bits, infinities included; a NaN reads back as NaN.
  [[nodiscard]] bool SetFloat(std::string_view key, float value);
  /// As SetInt. Any bytes, including embedded zeros, come back unchanged.
  [[nodiscard]] bool SetString(std::string_view key, std::string_view value);
  /// Removes `key` (a missing key is no error). True when the removal is durably in the file.
  [[nodiscard]] bool DeleteKey(std::string_view key);
  /// Removes every key at once. True when the removal is durably in the file.
  [[nodiscard]] bool DeleteAll();

  /// Opens an all-or-nothing change: every write until its Commit lands together or not at all.
  PreferenceChange BeginChange();

  /// The first reason since the store was opened why something was not saved (the file could
  /// not be used, a write or a change failed), naming the file; empty while all was saved.
  std::string SaveProblem() const;

  /// True when values live in the file; false when the store fell back to memory for this run.
  bool IsPersistent() const;
  /// The file the store was asked to use.
  const std::filesystem::path& File() const;

 private:
  friend class PreferenceChange;
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace voltrix
