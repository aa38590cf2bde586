// Which stored run a run is compared with, and the change report between two stored runs
// (scraper/change_report.h says what the report holds, scraper/run_journal.h which run is
// the previous comparable one). Reading a report costs a look at the two card lists and,
// for each card whose version differs, its two versions: an unchanged catalog reads no
// record at all.
//
// With the store's connection, under its lock. Errors throw: SqliteError from SQLite,
// std::runtime_error for a run that is not stored or a damaged pack.
#pragma once

#include <cstdint>
#include <optional>

#include "scraper/change_report.h"
#include "store/sqlite_connection.h"

std::optional<std::int64_t> PreviousComparableRun(SqliteConnection& connection, std::int64_t runId);

// From run `earlier` to run `later`: any two stored runs, in either order of time.
ChangeReport CompareRuns(SqliteConnection& connection, std::int64_t earlier, std::int64_t later);
