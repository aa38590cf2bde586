// How the results store writes the journal's values into its columns and reads them
// back: times as milliseconds since 1970 (UTC), run ends as short words, a record read
// from its fifteen columns in order. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scraper/run_journal.h"
#include "store/sqlite_connection.h"

std::int64_t StoreTime(JournalTime time);
JournalTime JournalTimeOf(std::int64_t storeTime);

const char* RunEndWord(RunEnd how);
std::optional<RunEnd> RunEndOfWord(const std::string& word);

// Reads a record from the columns firstColumn .. firstColumn + 14.
ProducerRecord ReadRecord(const SqliteStatement& statement, int firstColumn);
