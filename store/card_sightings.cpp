/*
 * Keeps the first and last sighting of cards right when ended runs are deleted or taken back.
 * Records are read run by run, folded into one span per card and written to the cards table.
 * RetireSightings only widens the stored span of the deleted runs; WithdrawSightings later merges
 * that span with the remaining ended runs to rebuild first_seen and last_seen.
 * EstimateRetiredSightings works the other way, from the sightings back to the span.
 */
#include "store/card_sightings.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "store/run_content.h"

namespace {

// A closed range with first <= last; a single moment has both ends equal.
struct Span {
  std::int64_t first = 0;
  std::int64_t last = 0;

  void Widen(std::int64_t moment) {
    first = std::min(first, moment);
    last = std::max(last, moment);
  }
};

using Spans = std::unordered_map<std::int64_t, std::optional<Span>>;  // by card

// An empty span means no sighting so far, which a zero moment could not express. Moment 300 starts
// it as 300..300, and 200 then makes it 200..300.
void Widen(std::optional<Span>& span, std::int64_t moment) {
  if (span) {
    span->Widen(moment);
  } else {
    span = Span{moment, moment};
  }
}

// The records of the run, or none when its pack cannot be read.
std::vector<RunEntry> RecordedEntries(SqliteConnection& connection, std::int64_t runId) {
  std::vector<RunEntry> entries;
  try {
    entries = RunEntries(connection, runId);
  } catch (const DamagedPack&) {
    return {};
  }
  // Entries with version 0 do not count as sightings, so they never widen a span.
  std::erase_if(entries, [](const RunEntry& entry) { return entry.version == 0; });
  return entries;
}

std::vector<std::int64_t> EndedRunsBut(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement runs(connection, "SELECT id FROM runs WHERE ended_at IS NOT NULL AND id != ?1");
  return IntColumn(runs.Bind(1, runId));
}

// Widens the span of each card of `spans` (and, with `every`, of every card) by the
// records of the ended runs other than `except`.
void WidenByEndedRuns(SqliteConnection& connection, std::int64_t except, Spans& spans,
                      bool every) {
  for (const std::int64_t runId : EndedRunsBut(connection, except)) {
    for (const RunEntry& entry : RecordedEntries(connection, runId)) {
      // With `every`, a card met for the first time gets an entry; without it, cards outside
      // `spans` are passed over and the map keeps its size.
      const auto found = every ? spans.try_emplace(entry.card).first : spans.find(entry.card);
      if (found != spans.end()) Widen(found->second, entry.fetchedAt);
    }
  }
}

std::optional<Span> ReadSpan(const SqliteStatement& row, int firstColumn) {
  // One test is enough, because the statements here write both ends of a span or neither.
  if (row.IsNull(firstColumn)) return std::nullopt;
  return Span{row.Int(firstColumn), row.Int(firstColumn + 1)};
}

void BindSpan(SqliteStatement& statement, int firstIndex, const std::optional<Span>& span) {
  if (span) {
    statement.Bind(firstIndex, span->first).Bind(firstIndex + 1, span->last);
  } else {
    statement.BindNull(firstIndex).BindNull(firstIndex + 1);
  }
}

}  // namespace

void RetireSightings(SqliteConnection& connection, std::int64_t runId) {
  // SQLite's two-argument min and max give NULL when either argument is NULL, so coalesce puts the
  // new moment in place of a missing bound. first_seen and last_seen stay as they are: a deleted
  // run still counts.
  SqliteStatement retire(connection,
                         "UPDATE cards SET retired_first = min(coalesce(retired_first, ?2), ?2), "
                         "retired_last = max(coalesce(retired_last, ?2), ?2) WHERE id = ?1");
  for (const RunEntry& entry : RecordedEntries(connection, runId)) {
    retire.Reset();
    retire.Bind(1, entry.card).Bind(2, entry.fetchedAt).Run();
  }
}

void WithdrawSightings(SqliteConnection& connection, std::int64_t runId) {
  Spans spans;
  for (const RunEntry& entry : RecordedEntries(connection, runId)) spans.try_emplace(entry.card);
  if (spans.empty()) return;
  // The spans are rebuilt from nothing, since a stored bound does not tell which run set it. If
  // the withdrawn run saw a card at 100, another ended run at 200 and the deleted runs at 150, the
  // span becomes 200..200 here and 150..200 below.
  WidenByEndedRuns(connection, runId, spans, false);
  SqliteStatement retired(connection, "SELECT retired_first, retired_last FROM cards WHERE id = ?1");
  SqliteStatement update(connection, "UPDATE cards SET first_seen = ?2, last_seen = ?3 WHERE id = ?1");
  for (auto& [card, span] : spans) {
    retired.Reset();
    if (retired.Bind(1, card).Step()) {
      if (const std::optional<Span> gone = ReadSpan(retired, 0)) {
        Widen(span, gone->first);
        Widen(span, gone->last);
      }
    }
    retired.Reset();  // holds no read open while the card is written
    update.Reset();
    update.Bind(1, card);
    // A card with no sighting left gets NULL in both columns, which
    // CardVersions::RecordedByEndedRun reads as not recorded.
    BindSpan(update, 2, span);
    update.Run();
  }
}

void EstimateRetiredSightings(SqliteConnection& connection) {
  Spans kept;
  WidenByEndedRuns(connection, 0, kept, true);
  SqliteStatement seen(connection,
                       "SELECT id, first_seen, last_seen FROM cards WHERE first_seen IS NOT NULL");
  // Gathered first and written after the loop, because changing cards while `seen` is still
  // reading that table could affect the rows yet to come.
  std::vector<std::pair<std::int64_t, Span>> estimated;
  while (seen.Step()) {
    const Span all{seen.Int(1), seen.Int(2)};
    const auto found = kept.find(seen.Int(0));
    const std::optional<Span> ofKept = found != kept.end() ? found->second : std::nullopt;
    std::optional<std::int64_t> first, last;
    // Only a bound that lies outside the kept runs' span points to a deleted run. With sightings
    // 100..500 and kept records 200..500, first becomes 100 and last stays empty; with equal spans
    // both stay empty and the card is skipped.
    if (!ofKept || all.first < ofKept->first) first = all.first;
    if (!ofKept || all.last > ofKept->last) last = all.last;
    if (!first && !last) continue;
    estimated.emplace_back(seen.Int(0), Span{first.value_or(*last), last.value_or(*first)});
  }
  SqliteStatement update(connection,
                         "UPDATE cards SET retired_first = ?2, retired_last = ?3 WHERE id = ?1");
  for (const auto& [card, span] : estimated) {
    update.Reset();
    update.Bind(1, card).Bind(2, span.first).Bind(3, span.last).Run();
  }
}
