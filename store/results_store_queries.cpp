// The front ends' side of the results store: claiming and dismissing an interrupted run,
// and the queries of the run list, one run's records and the card URLs seen before.
#include "store/results_store.h"

#include <algorithm>
#include <stdexcept>

#include "store/change_comparison.h"
#include "store/run_content.h"
#include "store/run_findings.h"
#include "store/store_values.h"

namespace {

// Claims or dismisses interrupted runs and answers read-only questions about runs, records, log
// lines and cards. Both claiming methods go through ClaimLatest, which tries unended runs from the
// latest start back and stores the first one it can lock in claimed_; dismissal then works only on
// that claimed run. The other queries run inside Answer, which turns exceptions into failures. The
// public methods take fileMutex_ first, while helpers such as LoadRun and Outline count on the
// caller holding it.
struct UnendedRun {
  std::int64_t id = 0;
  std::string lockKey;
};

std::vector<UnendedRun> UnendedRunsLatestFirst(SqliteConnection& connection) {
  SqliteStatement runs(connection,
                       "SELECT id, lock_key FROM runs WHERE ended_at IS NULL "
                       "ORDER BY started_at DESC, id DESC");
  std::vector<UnendedRun> found;
  while (runs.Step()) found.push_back({runs.Int(0), runs.Text(1)});
  return found;
}

// Asked again once the run's lock is held, since the list of candidates was read without it.
bool StillUnended(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement run(connection, "SELECT 1 FROM runs WHERE id = ?1 AND ended_at IS NULL");
  run.Bind(1, runId);
  return run.Step();
}

std::vector<std::string> ListingUrlsOf(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement urls(connection,
                       "SELECT url FROM listing_urls WHERE run_id = ?1 ORDER BY position");
  return TextColumn(urls.Bind(1, runId));
}

// The run's row; false when there is none.
bool ReadRunRow(SqliteConnection& connection, std::int64_t runId, InterruptedRun& run) {
  SqliteStatement row(connection,
                      "SELECT started_at, test_export, base_url, card_count, skip_known, "
                      "output_file FROM runs WHERE id = ?1");
  row.Bind(1, runId);
  if (!row.Step()) return false;
  run.id = runId;
  run.start.startedAt = JournalTimeOf(row.Int(0));
  run.start.testExport = row.Int(1) != 0;
  run.start.baseUrl = row.Text(2);
  // A set card_count marks that the run has a card list, even an empty one; LoadRun fills in the
  // URLs. With NULL the optional stays empty.
  if (!row.IsNull(3)) run.cardUrls.emplace();
  run.start.skipKnown = row.Int(4) != 0;
  run.start.outputFile = row.Text(5);
  return true;
}

// The run's card list (when `cardUrls` is given) and records, by position.
std::vector<StoredRecord> RecordsOf(SqliteConnection& connection, std::int64_t runId,
                                    std::vector<std::string>* cardUrls = nullptr) {
  CardVersions versions(connection);
  std::vector<StoredRecord> found;
  int position = 0;
  for (const RunEntry& entry : RunEntries(connection, runId)) {
    if (cardUrls) cardUrls->push_back(versions.Url(entry.card));
    // Version 0 means that the card has no record: it gives its URL but no StoredRecord.
    if (entry.version != 0) {
      found.push_back({position, versions.Record(entry.version), JournalTimeOf(entry.fetchedAt)});
    }
    // Counts entries without a record too, so a record's position is its index in the card list.
    // Entries with versions 7, 0, 9 give records at positions 0 and 2 and three URLs.
    ++position;
  }
  return found;
}

// The listing URLs of every run of `runs` (which are by id).
void AddListingUrls(SqliteConnection& connection, std::vector<RunSummary>& runs) {
  SqliteStatement urls(connection, "SELECT run_id, url FROM listing_urls ORDER BY run_id, position");
  // One pass over two sequences sorted by run id. With runs 2 and 5 and rows for 2, 3 and 5, the
  // row for 3 moves `run` on to 5, matches nothing and is skipped, then the row for 5 matches.
  // Unsorted `runs` would lose URLs.
  auto run = runs.begin();
  while (urls.Step()) {
    const std::int64_t id = urls.Int(0);
    while (run != runs.end() && run->id < id) ++run;
    if (run != runs.end() && run->id == id) run->listingUrls.push_back(urls.Text(1));
  }
}

std::optional<RunChanges> ChangesOf(const SqliteStatement& row, int firstColumn) {
  // The compared start time decides whether there are findings, because the compared run's id
  // alone may be NULL; then the counts are still returned, without comparedRun.
  if (row.IsNull(firstColumn + 1)) return std::nullopt;
  RunChanges changes;
  if (!row.IsNull(firstColumn)) changes.comparedRun = row.Int(firstColumn);
  changes.comparedStartedAt = JournalTimeOf(row.Int(firstColumn + 1));
  changes.counts = {static_cast<int>(row.Int(firstColumn + 2)),
                    static_cast<int>(row.Int(firstColumn + 3)),
                    static_cast<int>(row.Int(firstColumn + 4))};
  return changes;
}

}  // namespace

// Turns what the query throws into a failure. Unlike AnswerNotingDamage, it does not record
// damage, so a failed query here does not lead to the file being replaced.
template <class Query>
StoreResult<std::invoke_result_t<Query&>> ResultsStore::Answer(Query&& query) {
  try {
    return query();
  } catch (const std::exception& error) {
    return StoreResult<std::invoke_result_t<Query&>>::Failure(error.what());
  }
}

// `read` loads what the caller wants of the chosen run, the whole content or just the outline. An
// empty result means that there was nothing to claim, that a run is going on, or that reading
// failed; only the last sets claimHindrance_.
template <class Read>
std::optional<std::invoke_result_t<Read&, std::int64_t>> ResultsStore::ClaimLatest(Read&& read) {
  DropClaim();
  claimHindrance_.reset();
  if (run_) return std::nullopt;
  try {
    const std::vector<std::string> ended = SettleEndMarks();
    for (const UnendedRun& candidate : UnendedRunsLatestFirst(Connection())) {
      // These runs have ended, but their end could not be written, so their rows still look
      // unended and must not be offered.
      if (std::find(ended.begin(), ended.end(), candidate.lockKey) != ended.end()) continue;
      std::optional<RunLock> runLock = LockRun(candidate.lockKey);
      // Without its lock the candidate is passed over, and an older one may still be claimed.
      if (!runLock) continue;
      if (!StillUnended(Connection(), candidate.id)) {
        runLock->ReleaseAndRemove();  // ended by its holder meanwhile
        continue;
      }
      // Read before claimed_ is set, so a failed read leaves no claim behind. The exception also
      // ends the search: older candidates are not tried.
      auto run = read(candidate.id);
      claimed_.emplace(Claim{candidate.id, candidate.lockKey, std::move(*runLock)});
      return run;
    }
  } catch (const std::exception& error) {
    NoteDamage(error);  // nothing to offer; the next run start reports or mends it
    claimHindrance_ = "Не удалось прочитать выгрузки из «" + file_.string() + "»: " + error.what();
  }
  return std::nullopt;
}

std::optional<InterruptedRun> ResultsStore::ClaimInterruptedRun() {
  MutexLock lock(fileMutex_);
  return ClaimLatest([this](std::int64_t runId) REQUIRES(fileMutex_) { return LoadRun(runId); });
}

// The record count comes from run_packs when the run is packed, else from counting its run_records
// rows, so no record has to be loaded.
ClaimedRunOutline ResultsStore::Outline(std::int64_t runId) {
  SqliteStatement row(
      Connection(),
      "SELECT started_at, card_count, "
      "coalesce((SELECT record_count FROM run_packs WHERE run_packs.run_id = runs.id), "
      "(SELECT count(*) FROM run_records WHERE run_records.run_id = runs.id)), "
      "base_url, test_export FROM runs WHERE id = ?1");
  if (!row.Bind(1, runId).Step()) throw NoSuchRun(runId);
  ClaimedRunOutline outline;
  outline.id = runId;
  outline.startedAt = JournalTimeOf(row.Int(0));
  // Left empty when the run has no card list, which differs from a list of 0 cards.
  if (!row.IsNull(1)) outline.cards = static_cast<int>(row.Int(1));
  outline.records = static_cast<int>(row.Int(2));
  outline.baseUrl = row.Text(3);
  outline.testExport = row.Int(4) != 0;
  outline.listingUrls = ListingUrlsOf(Connection(), runId);
  return outline;
}

std::optional<ClaimedRunOutline> ResultsStore::ClaimInterruptedRunOutline() {
  MutexLock lock(fileMutex_);
  return ClaimLatest([this](std::int64_t runId) REQUIRES(fileMutex_) { return Outline(runId); });
}

// A failure of the latest claim attempt goes before the store's first notice. Neither is cleared
// here, so asking again gives the same answer until one of them changes.
std::optional<std::string> ResultsStore::ClaimHindrance() {
  MutexLock lock(fileMutex_);
  if (claimHindrance_) return claimHindrance_;
  if (!notices_.empty()) return notices_.front();  // the damaged file moved aside at opening
  return std::nullopt;
}

JournalNotes ResultsStore::DismissInterruptedRun(std::int64_t claimedRunId, JournalTime endedAt) {
  MutexLock lock(fileMutex_);
  // Only the run claimed here can be dismissed, as the claim holds the lock that keeps other
  // instances away from it.
  if (!claimed_ || claimed_->id != claimedRunId) {
    return FailureNote(kNotClaimed);
  }
  try {
    SqliteTransaction transaction(Connection());
    MarkEnded(claimedRunId, RunEnd::Dismissed, endedAt);
    transaction.Commit();
    // Packing comes after the commit, so the dismissal is already stored whatever becomes of the
    // packing.
    PackQuietly(claimedRunId);
    claimed_->lock.ReleaseAndRemove();
    DropClaim();
    return {};
  } catch (const std::exception& error) {
    // The claim is given up on failure too, so another attempt at dismissal needs a new claim.
    DropClaim();
    return FailureNote(error.what());
  }
}

InterruptedRun ResultsStore::LoadRun(std::int64_t runId) {
  InterruptedRun run;
  if (!ReadRunRow(Connection(), runId, run)) throw NoSuchRun(runId);
  run.start.listingUrls = ListingUrlsOf(Connection(), runId);
  std::vector<std::string> cardUrls;
  run.records = RecordsOf(Connection(), runId, &cardUrls);
  // RecordsOf collects URLs for any run, but they are kept only when ReadRunRow found a card list.
  if (run.cardUrls) *run.cardUrls = std::move(cardUrls);
  run.logLines = RunLines(Connection(), runId);
  return run;
}

StoreResult<std::vector<RunSummary>> ResultsStore::ListRuns() {
  MutexLock lock(fileMutex_);
  return Answer([&]() REQUIRES(fileMutex_) {
    // The ended_at test belongs to the join condition: in a WHERE clause it would drop unended
    // runs from the list, while here they stay and merely get no findings. The order by id is what
    // AddListingUrls needs.
    SqliteStatement runs(
        Connection(),
        "SELECT id, started_at, ended_at, outcome, card_count, "
        "coalesce((SELECT record_count FROM run_packs WHERE run_packs.run_id = runs.id), "
        "(SELECT count(*) FROM run_records WHERE run_records.run_id = runs.id)), "
        "f.compared_run, f.compared_started_at, f.new_producers, f.gone_producers, "
        "f.changed_producers, runs.test_export, runs.lost_listing_pages, runs.lost_cards "
        "FROM runs LEFT JOIN run_findings AS f "
        "ON f.run_id = runs.id AND runs.ended_at IS NOT NULL ORDER BY id");
    std::vector<RunSummary> found;
    while (runs.Step()) {
      RunSummary run;
      run.id = runs.Int(0);
      run.startedAt = JournalTimeOf(runs.Int(1));
      if (!runs.IsNull(2)) run.endedAt = JournalTimeOf(runs.Int(2));
      if (!runs.IsNull(3)) run.how = RunEndOfWord(runs.Text(3));
      if (!runs.IsNull(4)) run.cards = static_cast<int>(runs.Int(4));
      run.records = static_cast<int>(runs.Int(5));
      // Columns 6 to 10 are the compared run, its start and the three counts.
      run.changes = ChangesOf(runs, 6);
      run.testExport = runs.Int(11) != 0;
      // Both counts must be present; with either one NULL the losses stay unset instead of reading
      // as zero.
      if (!runs.IsNull(12) && !runs.IsNull(13)) {
        run.lost = LostPages{static_cast<std::size_t>(runs.Int(12)),
                             static_cast<std::size_t>(runs.Int(13))};
      }
      found.push_back(run);
    }
    AddListingUrls(Connection(), found);
    return found;
  });
}

StoreResult<std::vector<ProducerRecord>> ResultsStore::RunRecords(std::int64_t runId) {
  MutexLock lock(fileMutex_);
  return Answer([&]() REQUIRES(fileMutex_) {
    // RecordsOf gives an empty list when it finds no entries, so the run itself is checked first.
    RequireRun(Connection(), runId);
    std::vector<ProducerRecord> records;
    for (StoredRecord& stored : RecordsOf(Connection(), runId)) {
      records.push_back(std::move(stored.record));
    }
    return records;
  });
}

StoreResult<std::vector<std::string>> ResultsStore::RunLogLines(std::int64_t runId) {
  MutexLock lock(fileMutex_);
  return Answer([&]() REQUIRES(fileMutex_) {
    RequireRun(Connection(), runId);
    return RunLines(Connection(), runId);
  });
}

StoreResult<std::vector<std::string>> ResultsStore::UnrecordedCardUrls(
    const std::vector<std::string>& cardUrls) {
  MutexLock lock(fileMutex_);
  return Answer([&]() REQUIRES(fileMutex_) {
    std::vector<std::string> unrecorded;
    for (const std::string& url : cardUrls) {
      // Cards recorded only by runs that have not ended are still returned. The result keeps the
      // order of `cardUrls`, repeated URLs included.
      if (!Versions().RecordedByEndedRun(url)) unrecorded.push_back(url);
    }
    return unrecorded;
  });
}

StoreResult<std::optional<CardSighting>> ResultsStore::Sighting(const std::string& cardUrl) {
  MutexLock lock(fileMutex_);
  return Answer([&]() REQUIRES(fileMutex_) {
    // A card's row can exist without a sighting. That, like an unknown URL, gives a successful
    // answer holding an empty optional, not a failure.
    SqliteStatement seen(Connection(),
                         "SELECT first_seen, last_seen FROM cards "
                         "WHERE url = ?1 AND first_seen IS NOT NULL");
    std::optional<CardSighting> sighting;
    if (seen.Bind(1, cardUrl).Step()) {
      sighting = CardSighting{JournalTimeOf(seen.Int(0)), JournalTimeOf(seen.Int(1))};
    }
    return sighting;
  });
}

StoreResult<std::optional<std::int64_t>> ResultsStore::PreviousComparableRun(std::int64_t runId) {
  MutexLock lock(fileMutex_);
  // The leading :: picks the free function; the bare name would find this method.
  return Answer([&]() REQUIRES(fileMutex_) { return ::PreviousComparableRun(Connection(), runId); });
}

StoreResult<ChangeReport> ResultsStore::CompareRuns(std::int64_t earlier, std::int64_t later) {
  MutexLock lock(fileMutex_);
  return Answer([&]() REQUIRES(fileMutex_) { return ::CompareRuns(Connection(), earlier, later); });
}

StoreResult<RunCoverage> ResultsStore::Coverage(std::int64_t runId) {
  MutexLock lock(fileMutex_);
  return Answer([&]() REQUIRES(fileMutex_) {
    // previousCoverage starts out empty and is filled only when there is an earlier comparable
    // run.
    RunCoverage coverage{CoverageOf(Connection(), runId), ::PreviousComparableRun(Connection(), runId), {}};
    if (coverage.previousRun) coverage.previousCoverage = CoverageOf(Connection(), *coverage.previousRun);
    return coverage;
  });
}
