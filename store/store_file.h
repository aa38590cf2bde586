// The store's file as a file: what kind of file lies at the store's path, and moving a
// damaged store aside so that a new one can be made in its place. Any thread.
#pragma once

#include <chrono>
#include <filesystem>

enum class StoreFileKind {
  Absent,   // nothing yet, an empty file, or no regular file (SQLite then says why)
  Sqlite,   // begins with SQLite's header
  Foreign,  // anything else: never opened as a store, never moved
};

StoreFileKind KindOfStoreFile(const std::filesystem::path& file);

// The SQLite companion files of `file`.
std::filesystem::path WalFileOf(const std::filesystem::path& file);
std::filesystem::path ShmFileOf(const std::filesystem::path& file);

// Renames `file` to "<file>.corrupt-<UTC time>" (with "-2", "-3", ... when that is taken)
// together with its write-ahead log, drops its shared-memory index, and returns the new
// name. Throws std::filesystem::filesystem_error when the rename fails.
std::filesystem::path MoveAsideCorrupt(const std::filesystem::path& file,
                                       std::chrono::system_clock::time_point now);
