#include "store/store_schema.h"

#include <cstdint>
#include <string>

#include "store/card_sightings.h"
#include "store/run_content.h"
#include "store/run_findings.h"

namespace {

// Marks a database as this program's results store ("PSRS").
constexpr std::int64_t kApplicationId = 0x50535253;

// Runs on a new database alone, so an edit here never reaches a file that already has tables; a
// change for those needs a step of its own. The last CHECK of runs keeps ended_at and outcome both
// null while a run is open and both set once it has ended.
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

// Fills the new table from records already stored, one row per URL: a card fetched at 100 in one
// ended run and at 250 in another gets first_seen 100 and last_seen 250. Records of a run still
// open are left out.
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

// Records become versions: a card's URL is stored once (cards, which now also keep when
// an ended run first and last recorded it), its fields once per distinct content
// (versions), and a run's card list and records refer to them (run_cards, run_records).
// An ended run's list, records and lines are then packed (run_packs, packed_run.h), and
// what its end found is kept with it (run_findings, run_coverage). A run's references to
// cards and versions have no foreign key, as a pack's cannot have one: a card or version
// is deleted only when no run, in rows or packed, refers to it (version_sweep.h).
constexpr const char* kVersion2To3 = R"sql(
CREATE TABLE cards (
  id INTEGER PRIMARY KEY,
  url TEXT NOT NULL UNIQUE,
  first_seen INTEGER,
  last_seen INTEGER,
  CHECK ((first_seen IS NULL) = (last_seen IS NULL))
);
INSERT INTO cards (url)
  SELECT url FROM card_urls UNION SELECT card_url FROM records UNION SELECT url FROM card_sightings;
UPDATE cards SET first_seen = s.first_seen, last_seen = s.last_seen
  FROM card_sightings AS s WHERE s.url = cards.url;
CREATE TABLE versions (
  id INTEGER PRIMARY KEY,
  card_id INTEGER NOT NULL REFERENCES cards (id),
  section TEXT NOT NULL, subsection TEXT NOT NULL, subsection2 TEXT NOT NULL,
  region TEXT NOT NULL, city TEXT NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL,
  legal_entity TEXT NOT NULL, inn TEXT NOT NULL, address TEXT NOT NULL, phone TEXT NOT NULL,
  whatsapp TEXT NOT NULL, email TEXT NOT NULL, website TEXT NOT NULL
);
CREATE INDEX versions_by_card ON versions (card_id);
INSERT INTO versions (card_id, section, subsection, subsection2, region, city, name,
                      description, legal_entity, inn, address, phone, whatsapp, email, website)
  SELECT cards.id, section, subsection, subsection2, region, city, name, description,
         legal_entity, inn, address, phone, whatsapp, email, website
  FROM records JOIN cards ON cards.url = records.card_url
  GROUP BY cards.id, section, subsection, subsection2, region, city, name, description,
           legal_entity, inn, address, phone, whatsapp, email, website
  ORDER BY min(records.run_id), min(records.position);
CREATE TABLE run_cards (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  card_id INTEGER NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
INSERT INTO run_cards (run_id, position, card_id)
  SELECT run_id, position, cards.id FROM card_urls JOIN cards ON cards.url = card_urls.url;
CREATE TABLE run_records (
  run_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  version_id INTEGER NOT NULL,
  fetched_at INTEGER NOT NULL,
  PRIMARY KEY (run_id, position),
  FOREIGN KEY (run_id, position) REFERENCES run_cards (run_id, position) ON DELETE CASCADE
) WITHOUT ROWID;
INSERT INTO run_records (run_id, position, version_id, fetched_at)
  SELECT r.run_id, r.position, v.id, r.fetched_at
  FROM records AS r JOIN cards AS c ON c.url = r.card_url
  JOIN versions AS v ON v.card_id = c.id AND v.section = r.section
    AND v.subsection = r.subsection AND v.subsection2 = r.subsection2 AND v.region = r.region
    AND v.city = r.city AND v.name = r.name AND v.description = r.description
    AND v.legal_entity = r.legal_entity AND v.inn = r.inn AND v.address = r.address
    AND v.phone = r.phone AND v.whatsapp = r.whatsapp AND v.email = r.email
    AND v.website = r.website;
DROP TABLE records;
DROP TABLE card_urls;
DROP TABLE card_sightings;
ALTER TABLE runs ADD COLUMN listing_complete INTEGER;
CREATE TABLE run_packs (
  run_id INTEGER PRIMARY KEY REFERENCES runs (id) ON DELETE CASCADE,
  record_count INTEGER NOT NULL,
  entries BLOB NOT NULL,
  lines BLOB NOT NULL
);
CREATE TABLE run_findings (
  run_id INTEGER PRIMARY KEY REFERENCES runs (id) ON DELETE CASCADE,
  cards INTEGER NOT NULL,
  compared_run INTEGER REFERENCES runs (id) ON DELETE SET NULL,
  compared_started_at INTEGER,
  new_producers INTEGER,
  gone_producers INTEGER,
  changed_producers INTEGER
);
CREATE TABLE run_coverage (
  run_id INTEGER NOT NULL REFERENCES run_findings (run_id) ON DELETE CASCADE,
  field INTEGER NOT NULL,
  filled INTEGER NOT NULL,
  PRIMARY KEY (run_id, field)
) WITHOUT ROWID;
)sql";

// The pages a run lost for good, as its end reports them (none known for the runs that
// ended before), and the sightings that the runs retention deleted leave a card with.
constexpr const char* kVersion3To4 = R"sql(
ALTER TABLE runs ADD COLUMN lost_listing_pages INTEGER;
ALTER TABLE runs ADD COLUMN lost_cards INTEGER;
ALTER TABLE cards ADD COLUMN retired_first INTEGER;
ALTER TABLE cards ADD COLUMN retired_last INTEGER;
)sql";

// A run keeps whether it skips the cards known, so that its continuation skips them too.
constexpr const char* kVersion4To5 = R"sql(
ALTER TABLE runs ADD COLUMN skip_known INTEGER NOT NULL DEFAULT 0;
)sql";

// The results file a run was started to write (the command line's --output), so that its
// continuation writes there too; empty for a run that named none.
constexpr const char* kVersion5To6 = R"sql(
ALTER TABLE runs ADD COLUMN output_file TEXT NOT NULL DEFAULT '';
)sql";

// No row counts as 0, which is also what SQLite gives for a header number nobody has set.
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
  // Zeros alone do not prove a new file: a database that never set either number but holds tables
  // goes on to the next test and is refused there.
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

// What a run's end now does, for the runs that ended before: their findings, then the pack.
void SettleEndedRuns(SqliteConnection& connection) {
  SqliteStatement ended(connection,
                        "SELECT id FROM runs WHERE ended_at IS NOT NULL ORDER BY ended_at, id");
  for (const std::int64_t runId : IntColumn(ended)) KeepFindings(connection, runId);
  PackEndedRuns(connection);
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
    SettleEndedRuns(connection);
    version = 3;
  }
  if (version == 3) {
    connection.Execute(kVersion3To4);
    EstimateRetiredSightings(connection);
    version = 4;
  }
  if (version == 4) {
    connection.Execute(kVersion4To5);
    version = 5;
  }
  if (version == 5) {
    connection.Execute(kVersion5To6);
    version = 6;
  }
  SetVersion(connection, static_cast<int>(version));
  transaction.Commit();
}
