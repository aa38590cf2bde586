#include "store/store_schema.h"

#include <cstdint>
#include <string>

namespace {

// Marks a database as this program's results store ("PSRS").
constexpr std::int64_t kApplicationId = 0x50535253;

constexpr const char* kVersion1 = R"sql(
CREATE TABLE runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  lock_key TEXT NOT NULL UNIQUE,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  outcome TEXT CHECK (outcome IN ('done', 'stopped', 'failed', 'dismissed')),
  test_export INTEGER NOT NULL,
  base_url TEXT NOT NULL,
  card_count INTEGER,
  CHECK ((ended_at IS NULL) = (outcome IS NULL))
);
CREATE TABLE listing_urls (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
CREATE TABLE card_urls (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
CREATE TABLE records (
  run_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  fetched_at INTEGER NOT NULL,
  section TEXT NOT NULL, subsection TEXT NOT NULL, subsection2 TEXT NOT NULL,
  region TEXT NOT NULL, city TEXT NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL,
  legal_entity TEXT NOT NULL, inn TEXT NOT NULL, address TEXT NOT NULL, phone TEXT NOT NULL,
  whatsapp TEXT NOT NULL, email TEXT NOT NULL, website TEXT NOT NULL, card_url TEXT NOT NULL,
  PRIMARY KEY (run_id, position),
  FOREIGN KEY (run_id, position) REFERENCES card_urls (run_id, position) ON DELETE CASCADE
) WITHOUT ROWID;
CREATE TABLE log_lines (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  line TEXT NOT NULL,
  PRIMARY KEY (run_id, seq)
) WITHOUT ROWID;
CREATE INDEX runs_by_end ON runs (ended_at);
)sql";

constexpr const char* kVersion1To2 = R"sql(
CREATE TABLE card_sightings (
  url TEXT PRIMARY KEY,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL
) WITHOUT ROWID;
INSERT INTO card_sightings (url, first_seen, last_seen)
  SELECT records.card_url, min(records.fetched_at), max(records.fetched_at)
  FROM records JOIN runs ON runs.id = records.run_id
  WHERE runs.ended_at IS NOT NULL
  GROUP BY records.card_url;
)sql";

// The results file a run was started to write (the command line's --output), so that its
// continuation writes there too; empty for a run that named none.
constexpr const char* kVersion2To3 = R"sql(
ALTER TABLE runs ADD COLUMN output_file TEXT NOT NULL DEFAULT '';
)sql";

std::int64_t PragmaValue(SqliteConnection& connection, const char* sql) {
  SqliteStatement pragma(connection, sql);
  return pragma.Step() ? pragma.Int(0) : 0;
}

bool HasTables(SqliteConnection& connection) {
  SqliteStatement tables(connection, "SELECT count(*) FROM sqlite_schema");
  return tables.Step() && tables.Int(0) > 0;
}

void SetVersion(SqliteConnection& connection, int version) {
  // PRAGMA takes no parameters; the version is this program's own constant.
  connection.Execute(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

// The version the file is at; 0 for a new, empty database.
std::int64_t CheckedVersion(SqliteConnection& connection) {
  const std::int64_t version = PragmaValue(connection, "PRAGMA user_version");
  const std::int64_t application = PragmaValue(connection, "PRAGMA application_id");
  if (version == 0 && application == 0 && !HasTables(connection)) return 0;
  if (application != kApplicationId || version <= 0) {
    throw StoreRefusal("файл принадлежит другой программе");
  }
  if (version > kStoreSchemaVersion) {
    throw StoreRefusal("файл записан более новой версией программы (схема " +
                       std::to_string(version) + ")");
  }
  return version;
}

}  // namespace

void PrepareSchema(SqliteConnection& connection) {
  SqliteTransaction transaction(connection);
  std::int64_t version = CheckedVersion(connection);
  if (version == kStoreSchemaVersion) return;  // nothing written: the rollback is a no-op
  if (version == 0) {
    connection.Execute(kVersion1);
    connection.Execute(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    version = 1;
  }
  if (version == 1) {
    connection.Execute(kVersion1To2);
    version = 2;
  }
  if (version == 2) {
    connection.Execute(kVersion2To3);
    version = 3;
  }
  SetVersion(connection, static_cast<int>(version));
  transaction.Commit();
}
