#include "server/run_store.h"

namespace voltrix::server {

std::unique_ptr<RunStore> OpenSqliteStore(const std::string& file, int connections, std::string& error);
std::unique_ptr<RunStore> OpenPostgresStore(const std::string& address, int connections, std::string& error);

const std::vector<std::string>& Migrations(bool postgres) {
  // Times are kept as doubles: a float's exact value survives the round trip.
  static const std::vector<std::string> sqlite = {
      "CREATE TABLE runs ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " road TEXT NOT NULL, user_name TEXT NOT NULL,"
      " vehicle INTEGER NOT NULL, vehicle_type INTEGER NOT NULL,"
      " total_time DOUBLE PRECISION NOT NULL, run_time DOUBLE PRECISION NOT NULL,"
      " program TEXT NOT NULL, commands INTEGER NOT NULL,"
      " house INTEGER NOT NULL DEFAULT 0,"
      " created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
      "CREATE INDEX runs_by_road ON runs (road, vehicle_type, id);"
      "CREATE UNIQUE INDEX runs_one_house_run ON runs (road, vehicle_type) WHERE house = 1;"
      "CREATE TABLE house_runs_made (road TEXT NOT NULL, vehicle_type INTEGER NOT NULL,"
      " PRIMARY KEY (road, vehicle_type));",
      // House runs are now also derived for classes that cannot drive a road's reference
      // solution: the roads and classes recorded without one are seeded again.
      "DELETE FROM house_runs_made WHERE NOT EXISTS (SELECT 1 FROM runs WHERE runs.house = 1"
      " AND runs.road = house_runs_made.road AND runs.vehicle_type = house_runs_made.vehicle_type);",
  };
  static const std::vector<std::string> pg = {
      "CREATE TABLE runs ("
      " id BIGSERIAL PRIMARY KEY,"
      " road TEXT NOT NULL, user_name TEXT NOT NULL,"
      " vehicle INTEGER NOT NULL, vehicle_type INTEGER NOT NULL,"
      " total_time DOUBLE PRECISION NOT NULL, run_time DOUBLE PRECISION NOT NULL,"
      " program TEXT NOT NULL, commands INTEGER NOT NULL,"
      " house INTEGER NOT NULL DEFAULT 0,"
      " created_at TIMESTAMPTZ NOT NULL DEFAULT now());"
      "CREATE INDEX runs_by_road ON runs (road, vehicle_type, id);"
      "CREATE UNIQUE INDEX runs_one_house_run ON runs (road, vehicle_type) WHERE house = 1;"
      "CREATE TABLE house_runs_made (road TEXT NOT NULL, vehicle_type INTEGER NOT NULL,"
      " PRIMARY KEY (road, vehicle_type));",
      // House runs are now also derived for classes that cannot drive a road's reference
      // solution: the roads and classes recorded without one are seeded again.
      "DELETE FROM house_runs_made WHERE NOT EXISTS (SELECT 1 FROM runs WHERE runs.house = 1"
      " AND runs.road = house_runs_made.road AND runs.vehicle_type = house_runs_made.vehicle_type);",
  };
  return postgres ? pg : sqlite;
}

StoreOpen OpenRunStore(const std::string& address, int connections) {
  StoreOpen opened;
  if (address.rfind("sqlite:", 0) == 0) {
    const std::string file = address.substr(7);
    if (file.empty()) {
      opened.error = "the sqlite: address names no file";
      return opened;
    }
    opened.store = OpenSqliteStore(file, connections, opened.error);
  } else if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0) {
    opened.store = OpenPostgresStore(address, connections, opened.error);
  } else {
    opened.error = "the database must be sqlite:FILE or a postgresql:// address";
  }
  return opened;
}

}  // namespace voltrix::server
