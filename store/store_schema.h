// The results store's schema and its migrations. Version 1 holds the runs, their listing
// URLs, card lists, records and log lines; version 2 adds, for every card URL an ended
// run recorded, when it was first and last fetched; version 3 stores records as versions
// (a card's fields once per distinct content, its URL once), packs the ended runs and
// keeps what each run's end found (coverage, the counts of its change report); version 4
// keeps the pages each run lost for good and, beside a card's sightings, those of the runs
// retention deleted (card_sightings.h), so that forgetting a run leaves them right; version
// 5 keeps with each run whether it skips the cards an earlier ended run recorded; version 6
// the results file each run was started to write. A new file is built as version 1 and
// migrated like any older file, so every step runs on every new file too; a step keeps
// every run, record, line and date.
//
// Errors: SqliteError from SQLite; StoreRefusal for a file this program must leave alone
// (another program's database, or a schema newer than this program knows).
#pragma once

#include <stdexcept>

#include "store/sqlite_connection.h"

inline constexpr int kStoreSchemaVersion = 6;

class StoreRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Brings the file's schema to kStoreSchemaVersion in one transaction, or leaves it as it
// was when a step fails.
void PrepareSchema(SqliteConnection& connection);
