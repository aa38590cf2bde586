/*
 * Finds the stored run that another is measured against, and builds the rows that tell how two
 * runs differ. Each run's card list becomes a Producers object, which keeps list order and finds a
 * card by hash. CompareRuns walks these objects in three passes, for new, gone and changed
 * producers, so the rows come in that order and, within a pass, in card-list order. The passes
 * share one CardVersions, which turns card and version numbers into URLs, names and records.
 */
#include "store/change_comparison.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "scraper/results_columns.h"
#include "store/card_versions.h"
#include "store/run_content.h"

namespace {

// Sorted and without duplicates, so plain vector equality compares the selections as sets: a run
// over b, a, b and a run over a, b both give [a, b].
std::vector<std::string> CategoriesOf(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement urls(connection, "SELECT DISTINCT url FROM listing_urls WHERE run_id = ?1 ORDER BY url");
  return TextColumn(urls.Bind(1, runId));
}

// False as well for a run that is not stored or whose flag is NULL: an unknown listing counts as
// incomplete.
bool ListingComplete(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement run(connection, "SELECT listing_complete FROM runs WHERE id = ?1");
  return run.Bind(1, runId).Step() && !run.IsNull(0) && run.Int(0) != 0;
}

// A producer of a run: its card and the version of its first record in the card list
// (0: none).
struct Producer {
  std::int64_t card = 0;
  std::int64_t version = 0;
};

// One entry per card, at the place of its first appearance and with its first version other than
// 0. Card and version pairs (7, 0), (9, 4), (7, 12) give the list (7, 12), (9, 4).
class Producers {
 public:
  Producers(SqliteConnection& connection, std::int64_t runId) {
    for (const RunEntry& entry : RunEntries(connection, runId)) {
      const auto [at, added] = index_.try_emplace(entry.card, list_.size());
      if (added) {
        list_.push_back({entry.card, entry.version});
      } else if (list_[at->second].version == 0) {
        list_[at->second].version = entry.version;
      }
    }
  }
  const std::vector<Producer>& List() const { return list_; }
  // The pointer leads into list_, which is filled only by the constructor, so it holds as long as
  // this object does.
  const Producer* Find(std::int64_t card) const {
    const auto at = index_.find(card);
    return at == index_.end() ? nullptr : &list_[at->second];
  }

 private:
  std::vector<Producer> list_;                              // in card-list order
  std::unordered_map<std::int64_t, std::size_t> index_;     // card -> place in list_
};

// The name is the one the producer had in the run it is taken from; without a record there, the
// latest known name stands in.
ChangeRow Listed(ChangeKind kind, const Producer& producer, CardVersions& versions) {
  return {kind, versions.Url(producer.card),
          producer.version != 0 ? versions.Name(producer.version) : versions.LatestName(producer.card),
          {}, {}, {}};
}

// The rows of the fields that differ; none when the two versions hold the same fields.
std::vector<ChangeRow> ChangedFields(const Producer& producer, std::int64_t earlierVersion,
                                     CardVersions& versions) {
  const ProducerRecord was = versions.Record(earlierVersion);
  const ProducerRecord is = versions.Record(producer.version);
  const auto wasFields = was.Columns();
  const auto isFields = is.Columns();
  const std::string url = versions.Url(producer.card);
  std::vector<ChangeRow> rows;
  // One index serves both records and the headers, so kResultsHeaders must keep the order of
  // Columns().
  for (std::size_t column = 0; column < wasFields.size(); ++column) {
    if (*wasFields[column] == *isFields[column]) continue;
    rows.push_back({ChangeKind::Changed, url, is.name, kResultsHeaders[column], *wasFields[column],
                    *isFields[column]});
  }
  return rows;
}

}  // namespace

std::optional<std::int64_t> PreviousComparableRun(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement run(connection, "SELECT ended_at, test_export FROM runs WHERE id = ?1");
  if (!run.Bind(1, runId).Step()) throw NoSuchRun(runId);
  // For run 7 ended at 500 this admits runs ended before 500, or at 500 with an id below 7, newest
  // first. An unended run binds NULL as ?3, which admits every ended run with a card list and the
  // same test_export.
  SqliteStatement candidates(
      connection,
      "SELECT id FROM runs WHERE id <> ?1 AND ended_at IS NOT NULL AND card_count IS NOT NULL "
      "AND test_export = ?2 AND (?3 IS NULL OR ended_at < ?3 OR (ended_at = ?3 AND id < ?1)) "
      "ORDER BY ended_at DESC, id DESC");
  candidates.Bind(1, runId).Bind(2, run.Int(1));
  if (run.IsNull(0)) {
    candidates.BindNull(3);
  } else {
    candidates.Bind(3, run.Int(0));
  }
  const std::vector<std::string> categories = CategoriesOf(connection, runId);
  while (candidates.Step()) {
    if (CategoriesOf(connection, candidates.Int(0)) == categories) return candidates.Int(0);
  }
  return std::nullopt;
}

ChangeReport CompareRuns(SqliteConnection& connection, std::int64_t earlier, std::int64_t later) {
  RequireRun(connection, earlier);
  RequireRun(connection, later);
  const Producers before(connection, earlier);
  const Producers after(connection, later);
  CardVersions versions(connection);
  ChangeReport report;
  for (const Producer& producer : after.List()) {
    if (before.Find(producer.card)) continue;
    report.rows.push_back(Listed(ChangeKind::New, producer, versions));
    ++report.counts.newProducers;
  }
  // A card absent from a cut-short listing may still exist, so unless both listings are complete
  // there are no gone rows and their count stays 0.
  if (ListingComplete(connection, earlier) && ListingComplete(connection, later)) {
    for (const Producer& producer : before.List()) {
      if (after.Find(producer.card)) continue;
      report.rows.push_back(Listed(ChangeKind::Gone, producer, versions));
      ++report.counts.goneProducers;
    }
  }
  for (const Producer& producer : after.List()) {
    const Producer* was = before.Find(producer.card);
    // Version 0 has no fields to compare, and equal versions mean equal content, so neither case
    // reads a record.
    if (!was || was->version == 0 || producer.version == 0 || was->version == producer.version) continue;
    std::vector<ChangeRow> fields = ChangedFields(producer, was->version, versions);
    if (fields.empty()) continue;
    std::move(fields.begin(), fields.end(), std::back_inserter(report.rows));
    // Counts producers, not rows: three differing fields add three rows and one to the count.
    ++report.counts.changedProducers;
  }
  return report;
}
