/*
 * Keeps a run's content in one of two forms, rows or a single pack, and moves it between them. The
 * readers ask PackOf first and fall back to the rows, so a pack decides wherever there is one.
 * PackRun reads the rows, stores the pack and then deletes the rows; UnpackRun goes the other way
 * and deletes the pack last. Neither begins a transaction, so it is the caller's transaction that
 * makes their steps one change.
 */
#include "store/run_content.h"

#include <optional>
#include <stdexcept>

namespace {

// The run's pack, when it has one: its entries (column 0) and lines (column 1).
std::optional<std::string> PackOf(SqliteConnection& connection, std::int64_t runId, int column) {
  SqliteStatement pack(connection, "SELECT entries, lines FROM run_packs WHERE run_id = ?1");
  pack.Bind(1, runId);
  // No row here is what tells the callers that the run is kept in rows. A pack with an empty
  // column still counts as a pack: Blob gives an empty string, not nullopt.
  if (!pack.Step()) return std::nullopt;
  return pack.Blob(column);
}

// The LEFT JOIN keeps cards that have no record; these get version 0 and time 0. Three cards with
// a record only at position 1 give three entries with versions 0, v, 0, so an entry's place never
// depends on what was fetched.
std::vector<RunEntry> EntryRows(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement rows(connection,
                       "SELECT c.card_id, r.version_id, r.fetched_at FROM run_cards AS c "
                       "LEFT JOIN run_records AS r ON r.run_id = c.run_id AND r.position = c.position "
                       "WHERE c.run_id = ?1 ORDER BY c.position");
  rows.Bind(1, runId);
  std::vector<RunEntry> entries;
  while (rows.Step()) {
    RunEntry entry{rows.Int(0), 0, 0};
    if (!rows.IsNull(1)) {
      entry.version = rows.Int(1);
      entry.fetchedAt = rows.Int(2);
    }
    entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> LineRows(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement rows(connection, "SELECT line FROM log_lines WHERE run_id = ?1 ORDER BY seq");
  return TextColumn(rows.Bind(1, runId));
}

// Version 0 means no record, so versions 7, 0, 9 count as 2.
std::int64_t RecordCount(const std::vector<RunEntry>& entries) {
  std::int64_t records = 0;
  for (const RunEntry& entry : entries) records += entry.version != 0 ? 1 : 0;
  return records;
}

}  // namespace

std::runtime_error NoSuchRun(std::int64_t runId) {
  return std::runtime_error("нет выгрузки " + std::to_string(runId));
}

void RequireRun(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement run(connection, "SELECT 1 FROM runs WHERE id = ?1");
  if (!run.Bind(1, runId).Step()) throw NoSuchRun(runId);
}

std::vector<RunEntry> RunEntries(SqliteConnection& connection, std::int64_t runId) {
  if (std::optional<std::string> pack = PackOf(connection, runId, 0)) return UnpackEntries(*pack);
  return EntryRows(connection, runId);
}

std::vector<std::string> RunLines(SqliteConnection& connection, std::int64_t runId) {
  if (std::optional<std::string> pack = PackOf(connection, runId, 1)) return UnpackLines(*pack);
  return LineRows(connection, runId);
}

void PackEndedRuns(SqliteConnection& connection) {
  SqliteStatement unpacked(connection,
                           "SELECT id FROM runs WHERE ended_at IS NOT NULL "
                           "AND id NOT IN (SELECT run_id FROM run_packs) ORDER BY id");
  // IntColumn reads the query to its end before the first PackRun, so run_packs is not written
  // while a query on it is still being stepped.
  for (const std::int64_t runId : IntColumn(unpacked)) PackRun(connection, runId);
}

void PackRun(SqliteConnection& connection, std::int64_t runId) {
  // The rows are gone once a run is packed; going on would build a second pack from nothing.
  if (PackOf(connection, runId, 0)) return;
  const std::vector<RunEntry> entries = EntryRows(connection, runId);
  SqliteStatement(connection,
                  "INSERT INTO run_packs (run_id, record_count, entries, lines) "
                  "VALUES (?1, ?2, ?3, ?4)")
      .Bind(1, runId)
      .Bind(2, RecordCount(entries))
      .BindBlob(3, PackEntries(entries))
      .BindBlob(4, PackLines(LineRows(connection, runId)))
      .Run();
  // The rows go only after the pack built from them has been stored.
  for (const char* rows : {"DELETE FROM run_records WHERE run_id = ?1",
                           "DELETE FROM run_cards WHERE run_id = ?1",
                           "DELETE FROM log_lines WHERE run_id = ?1"}) {
    SqliteStatement(connection, rows).Bind(1, runId).Run();
  }
}

void UnpackRun(SqliteConnection& connection, std::int64_t runId) {
  const std::optional<std::string> entries = PackOf(connection, runId, 0);
  if (!entries) return;
  // The pack row was found just above and nothing has deleted it since, so the second PackOf has a
  // value. Both columns are unpacked before the first insert, so a damaged pack throws before any
  // row is written.
  const std::vector<std::string> lines = UnpackLines(*PackOf(connection, runId, 1));
  SqliteStatement card(connection,
                       "INSERT INTO run_cards (run_id, position, card_id) VALUES (?1, ?2, ?3)");
  SqliteStatement record(connection,
                         "INSERT INTO run_records (run_id, position, version_id, fetched_at) "
                         "VALUES (?1, ?2, ?3, ?4)");
  // Positions are numbered afresh from 0 in pack order. Entries with versions 5, 0, 8 give cards
  // at 0, 1, 2 and records at 0 and 2: the count also moves on past a card without a record, or
  // the join in EntryRows would pair the wrong rows.
  std::int64_t position = 0;
  for (const RunEntry& entry : UnpackEntries(*entries)) {
    card.Reset();
    card.Bind(1, runId).Bind(2, position).Bind(3, entry.card).Run();
    if (entry.version != 0) {
      record.Reset();
      record.Bind(1, runId).Bind(2, position).Bind(3, entry.version).Bind(4, entry.fetchedAt).Run();
    }
    ++position;
  }
  SqliteStatement line(connection, "INSERT INTO log_lines (run_id, seq, line) VALUES (?1, ?2, ?3)");
  std::int64_t seq = 0;
  for (const std::string& text : lines) {
    line.Reset();
    line.Bind(1, runId).Bind(2, seq++).Bind(3, text).Run();
  }
  // While the pack exists the readers prefer it, so rows written later would stay unseen if it
  // were left.
  SqliteStatement(connection, "DELETE FROM run_packs WHERE run_id = ?1").Bind(1, runId).Run();
}
