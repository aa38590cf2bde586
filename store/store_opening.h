// Connecting to the store's file: SQLite's settings for it (synchronous=FULL, foreign
// keys, the schema brought up to date, WAL), and what to do with a damaged file. Used by
// the results store only; any thread, one file at a time.
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "store/sqlite_connection.h"

// Throws SqliteError, StoreRefusal (store_schema.h) or std::runtime_error.
std::unique_ptr<SqliteConnection> ConnectStore(const std::filesystem::path& file);

// True when `error` says the SQLite file at `file` is damaged (not another kind of file).
bool IsDamage(const std::exception& error, const std::filesystem::path& file);

// Moves the damaged file aside (store_file.h) and returns the line that tells so.
std::string MoveAsideDamaged(const std::filesystem::path& file, const std::string& reason);
