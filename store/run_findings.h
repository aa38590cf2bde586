// What the results store finds about a run when it ends, and keeps with it (run_findings,
// run_coverage): the field coverage of its records, and, when it has a previous comparable
// run (scraper/run_journal.h), which run that was, when it started, and the counts of the
// change report against it. The report's rows are not kept; CompareRuns gives them again.
// A previous comparable run whose pack cannot be read is taken for none.
//
// With the store's connection, under its lock, inside a transaction for the writers.
// Errors throw: SqliteError from SQLite, std::runtime_error for a run that is not stored
// or a damaged pack.
#pragma once

#include <cstdint>
#include <optional>

#include "scraper/change_report.h"
#include "scraper/field_coverage.h"
#include "scraper/run_journal.h"
#include "store/sqlite_connection.h"

struct RunFindings {
  struct Compared {
    std::int64_t run = 0;
    JournalTime startedAt;
    ChangeReport report;
  };
  FieldCoverage coverage;
  std::optional<Compared> compared;
};

// Finds them now and keeps them in place of any kept before.
RunFindings KeepFindings(SqliteConnection& connection, std::int64_t runId);

// The run's coverage: as kept when it has ended, else counted from its records.
FieldCoverage CoverageOf(SqliteConnection& connection, std::int64_t runId);
