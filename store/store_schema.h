// The results store's schema and its migrations. Version 1 holds the runs, their listing
// URLs, card lists, records and log lines; version 2 adds, for every card URL an ended
// run recorded, when it was first and last fetched; version 3 the results file each run was
// started to write. A new file is built as version 1 and
// migrated like any older file, so every step runs on every new file too.
//
// Errors: SqliteError from SQLite; StoreRefusal for a file this program must leave alone
// (another program's database, or a schema newer than this program knows).
#pragma once

#include <stdexcept>

#include "store/sqlite_connection.h"

inline constexpr int kStoreSchemaVersion = 3;

class StoreRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Brings the file's schema to kStoreSchemaVersion in one transaction, or leaves it as it
// was when a step fails.
void PrepareSchema(SqliteConnection& connection);
