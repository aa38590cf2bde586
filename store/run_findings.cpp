/*
 * Works out a run's field coverage and its comparison with an earlier run, and stores the numbers
 * so that an ended run need not be counted again. KeepFindings computes first and hands the result
 * to Keep, which writes it; CoverageOf reads the stored numbers through KeptCoverage and counts
 * the records only when there are none to use. The writes are several statements and rely on the
 * caller's transaction to stand or fall together.
 */
#include "store/run_findings.h"

#include "store/card_versions.h"
#include "store/change_comparison.h"
#include "store/run_content.h"
#include "store/store_values.h"

namespace {

// Cards without a record add nothing: versions 4, 0, 6 lead to two calls of Add.
FieldCoverage CountedCoverage(SqliteConnection& connection, std::int64_t runId) {
  CardVersions versions(connection);
  FieldCoverage coverage;
  for (const RunEntry& entry : RunEntries(connection, runId)) {
    if (entry.version != 0) coverage.Add(versions.Record(entry.version));
  }
  return coverage;
}

// The join passes over findings whose run has no end time, so numbers kept at an earlier end are
// not used while the run is open again.
std::optional<FieldCoverage> KeptCoverage(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement kept(connection,
                       "SELECT f.cards FROM run_findings AS f JOIN runs ON runs.id = f.run_id "
                       "WHERE f.run_id = ?1 AND runs.ended_at IS NOT NULL");
  if (!kept.Bind(1, runId).Step()) return std::nullopt;
  FieldCoverage coverage;
  coverage.cards = static_cast<int>(kept.Int(0));
  SqliteStatement fields(connection, "SELECT field, filled FROM run_coverage WHERE run_id = ?1");
  fields.Bind(1, runId);
  while (fields.Step()) {
    const std::int64_t field = fields.Int(0);
    // The stored field number becomes an array index, so one outside the record's columns is
    // skipped instead of written past the array.
    if (field >= 0 && field < ProducerRecord::kColumnCount) {
      coverage.filled[static_cast<std::size_t>(field)] = static_cast<int>(fields.Int(1));
    }
  }
  return coverage;
}

// A run that is not found gives a default time, not an error.
JournalTime StartOf(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement run(connection, "SELECT started_at FROM runs WHERE id = ?1");
  return run.Bind(1, runId).Step() ? JournalTimeOf(run.Int(0)) : JournalTime();
}

void Keep(SqliteConnection& connection, std::int64_t runId, const RunFindings& findings) {
  SqliteStatement(connection, "DELETE FROM run_findings WHERE run_id = ?1").Bind(1, runId).Run();
  SqliteStatement keep(connection,
                       "INSERT INTO run_findings (run_id, cards, compared_run, compared_started_at, "
                       "new_producers, gone_producers, changed_producers) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  keep.Bind(1, runId).Bind(2, std::int64_t{findings.coverage.cards});
  // Without a compared run, parameters 3 to 7 stay unbound, and SQLite stores unbound parameters
  // as NULL.
  if (const auto& compared = findings.compared) {
    const ChangeCounts& counts = compared->report.counts;
    keep.Bind(3, compared->run)
        .Bind(4, StoreTime(compared->startedAt))
        .Bind(5, std::int64_t{counts.newProducers})
        .Bind(6, std::int64_t{counts.goneProducers})
        .Bind(7, std::int64_t{counts.changedProducers});
  }
  keep.Run();
  SqliteStatement field(connection,
                        "INSERT INTO run_coverage (run_id, field, filled) VALUES (?1, ?2, ?3)");
  // A column filled in no record gets its row too, with 0.
  for (std::size_t column = 0; column < findings.coverage.filled.size(); ++column) {
    field.Reset();
    field.Bind(1, runId)
        .Bind(2, static_cast<std::int64_t>(column))
        .Bind(3, std::int64_t{findings.coverage.filled[column]})
        .Run();
  }
}

}  // namespace

RunFindings KeepFindings(SqliteConnection& connection, std::int64_t runId) {
  RunFindings findings;
  findings.coverage = CountedCoverage(connection, runId);
  if (const std::optional<std::int64_t> previous = PreviousComparableRun(connection, runId)) {
    // Only a damaged pack is forgiven, and compared then stays empty. The coverage was counted
    // before the try, so damage in this run's own entries still reaches the caller.
    try {
      findings.compared = RunFindings::Compared{*previous, StartOf(connection, *previous),
                                                CompareRuns(connection, *previous, runId)};
    } catch (const DamagedPack&) {
      // That run can no longer be read: this one ends as one without a run to compare.
    }
  }
  Keep(connection, runId, findings);
  return findings;
}

FieldCoverage CoverageOf(SqliteConnection& connection, std::int64_t runId) {
  if (std::optional<FieldCoverage> kept = KeptCoverage(connection, runId)) return *kept;
  // A run that is not stored has no entries and would otherwise pass for one with empty coverage.
  // The kept path needs no such check, as its join has already found the run.
  RequireRun(connection, runId);
  return CountedCoverage(connection, runId);
}
