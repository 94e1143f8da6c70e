#pragma once
// Where verified runs are kept: one schema, kept up to date by numbered migrations, behind one
// interface with two back ends: an SQLite file (WAL, one writer, many readers) and a PostgreSQL
// database (a pool of connections; any number of server instances may share it). Every value
// reaches the database as a bound parameter, never inside the SQL text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voltrix::server {

/// A verified run.
struct StoredRun {
  std::int64_t id = 0;
  /// The road's name as the game sends it (without apostrophes).
  std::string road;
  std::string userName;
  int vehicle = 0;
  int vehicleType = 0;
  float totalTime = 0.0f;
  float runTime = 0.0f;
  std::string program;
  int commands = 0;
  /// Made by the server from the road's reference solution, not uploaded.
  bool house = false;
};

/// A road's verified runs, for its histograms.
struct RoadFigures {
  std::vector<float> totalTimes;
  std::vector<float> runTimes;
  std::vector<int> commands;
};

class RunStore {
 public:
  virtual ~RunStore() = default;

  /// Stores an uploaded run in one transaction; an error sentence when it could not be stored.
  [[nodiscard]] virtual std::optional<std::string> Add(const StoredRun& run) = 0;
  /// The newest `limit` runs on `road` with `vehicleType`, newest first, without those of
  /// `excludeUser` when it is not empty.
  [[nodiscard]] virtual std::vector<StoredRun> Recent(const std::string& road, int vehicleType,
                                                       const std::string& excludeUser, int limit) = 0;
  /// Every verified run's figures on `road`.
  [[nodiscard]] virtual RoadFigures Figures(const std::string& road) = 0;
  /// Records in one transaction that the house run of `road` and `vehicleType` was made, and
  /// stores `run` when there is one (some classes cannot finish a road's reference solution).
  /// Of several instances seeding at once, the first to record a pair stores its run.
  [[nodiscard]] virtual std::optional<std::string> AddHouseRun(const std::string& road, int vehicleType,
                                                               const std::optional<StoredRun>& run) = 0;
  /// The (road, vehicleType) pairs whose house run was made (whether or not it gave a run).
  [[nodiscard]] virtual std::vector<std::pair<std::string, int>> HouseRuns() = 0;
  /// How many runs are stored; empty when the database does not answer.
  [[nodiscard]] virtual std::optional<std::int64_t> Count() = 0;
  /// "sqlite" or "postgresql".
  virtual const char* Kind() const = 0;
};

/// An opened store, or why it could not be opened.
struct StoreOpen {
  std::unique_ptr<RunStore> store;
  std::string error;
};

/// Opens "sqlite:FILE" or a "postgresql://..." / "postgres://..." address and brings its
/// schema up to date. `connections` is the size of the reader (SQLite) or connection
/// (PostgreSQL) pool.
[[nodiscard]] StoreOpen OpenRunStore(const std::string& address, int connections);

/// The schema's migrations in order; migration i takes the schema from version i to i + 1.
/// `postgres` picks the PostgreSQL spelling of the few statements that differ.
const std::vector<std::string>& Migrations(bool postgres);

}  // namespace voltrix::server
