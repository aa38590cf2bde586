// A stored run's card list, records and log lines as the results store keeps them: rows
// while the run can still be written (open or interrupted: run_cards, run_records and
// log_lines), packed once it has ended (run_packs, packed_run.h). The readers here give
// the same either way.
//
// With the store's connection, under its lock. Errors throw: SqliteError from SQLite,
// std::runtime_error for a run that is not stored or a damaged pack.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/packed_run.h"
#include "store/sqlite_connection.h"

// The error of a run that is not stored: "нет выгрузки <id>".
std::runtime_error NoSuchRun(std::int64_t runId);
// Throws NoSuchRun when the run is not stored.
void RequireRun(SqliteConnection& connection, std::int64_t runId);

// The run's card list, one entry per position, in order (empty without a card list).
std::vector<RunEntry> RunEntries(SqliteConnection& connection, std::int64_t runId);
// The run's log lines in the order they were logged.
std::vector<std::string> RunLines(SqliteConnection& connection, std::int64_t runId);

// Packs an ended run that is still kept in rows: its card list, records and lines become
// its pack and the rows go. A run that has been packed is left as it is. Inside a
// transaction; PackEndedRuns does it for every ended run.
void PackRun(SqliteConnection& connection, std::int64_t runId);
void PackEndedRuns(SqliteConnection& connection);
// The other way, for a run that can be written again (a dismissed run being continued):
// its pack becomes rows. A run kept in rows is left as it is. Inside a transaction.
void UnpackRun(SqliteConnection& connection, std::int64_t runId);
