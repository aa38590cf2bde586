/*
 * Opens the store in a fixed order: per-connection settings, schema, then WAL. When that throws,
 * IsDamage tells from the error and the file's header whether MoveAsideDamaged may rename the
 * file.
 */
#include "store/store_opening.h"

#include <chrono>
#include <stdexcept>

#include "store/store_file.h"
#include "store/store_schema.h"

std::unique_ptr<SqliteConnection> ConnectStore(const std::filesystem::path& file) {
  auto connection = std::make_unique<SqliteConnection>(file);
  // SQLite ignores foreign_keys inside a transaction, so it is set before PrepareSchema begins
  // one.
  connection->Execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
  PrepareSchema(*connection);  // first: another program's file is refused untouched
  // SQLite answers with the mode now in force instead of failing, so the returned word is
  // compared.
  SqliteStatement journal(*connection, "PRAGMA journal_mode = WAL");
  if (!journal.Step() || journal.Text(0) != "wal") {
    throw std::runtime_error("журнал WAL недоступен");
  }
  return connection;
}

bool IsDamage(const std::exception& error, const std::filesystem::path& file) {
  const auto* sqliteError = dynamic_cast<const SqliteError*>(&error);
  return sqliteError != nullptr && sqliteError->Corrupt() &&
         KindOfStoreFile(file) == StoreFileKind::Sqlite;
}

std::string MoveAsideDamaged(const std::filesystem::path& file, const std::string& reason) {
  const std::filesystem::path aside = MoveAsideCorrupt(file, std::chrono::system_clock::now());
  return "Файл результатов " + file.string() + " повреждён (" + reason +
         "): он переименован в " + aside.string() + ", начат новый";
}
