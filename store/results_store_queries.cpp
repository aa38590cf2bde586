// The front ends' side of the results store: claiming and dismissing an interrupted run,
// and the queries of the run list, one run's records and the card URLs seen before.
#include "store/results_store.h"

#include <algorithm>
#include <stdexcept>

#include "store/store_values.h"

namespace {

constexpr const char* kRunLines = "SELECT line FROM log_lines WHERE run_id = ?1 ORDER BY seq";

std::runtime_error NoSuchRun(std::int64_t runId) {
  return std::runtime_error("нет выгрузки " + std::to_string(runId));
}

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

bool StillUnended(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement run(connection, "SELECT 1 FROM runs WHERE id = ?1 AND ended_at IS NULL");
  run.Bind(1, runId);
  return run.Step();
}

std::vector<std::string> TextsOf(SqliteConnection& connection, const char* sql, std::int64_t runId) {
  SqliteStatement urls(connection, sql);
  urls.Bind(1, runId);
  std::vector<std::string> found;
  while (urls.Step()) found.push_back(urls.Text(0));
  return found;
}

// The run's row; false when there is none.
bool ReadRunRow(SqliteConnection& connection, std::int64_t runId, InterruptedRun& run) {
  SqliteStatement row(connection,
                      "SELECT started_at, test_export, base_url, card_count, output_file FROM runs "
                      "WHERE id = ?1");
  row.Bind(1, runId);
  if (!row.Step()) return false;
  run.id = runId;
  run.start.startedAt = JournalTimeOf(row.Int(0));
  run.start.testExport = row.Int(1) != 0;
  run.start.baseUrl = row.Text(2);
  if (!row.IsNull(3)) run.cardUrls.emplace();
  run.start.outputFile = row.Text(4);
  return true;
}

std::vector<StoredRecord> RecordsOf(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement records(connection,
                          "SELECT position, fetched_at, section, subsection, subsection2, region, "
                          "city, name, description, legal_entity, inn, address, phone, whatsapp, "
                          "email, website, card_url FROM records WHERE run_id = ?1 ORDER BY position");
  records.Bind(1, runId);
  std::vector<StoredRecord> found;
  while (records.Step()) {
    found.push_back({static_cast<int>(records.Int(0)), ReadRecord(records, 2),
                     JournalTimeOf(records.Int(1))});
  }
  return found;
}

template <class Query>
auto Answer(Query&& query) -> StoreResult<decltype(query())> {
  try {
    return query();
  } catch (const std::exception& error) {
    return StoreResult<decltype(query())>::Failure(error.what());
  }
}

}  // namespace

std::optional<InterruptedRun> ResultsStore::ClaimInterruptedRun() {
  std::lock_guard lock(fileMutex_);
  claimed_.reset();
  claimHindrance_.reset();
  if (run_) return std::nullopt;
  try {
    const std::vector<std::string> ended = SettleEndMarks();
    for (const UnendedRun& candidate : UnendedRunsLatestFirst(Connection())) {
      if (std::find(ended.begin(), ended.end(), candidate.lockKey) != ended.end()) continue;
      std::optional<RunLock> runLock = LockRun(candidate.lockKey);
      if (!runLock) continue;
      if (!StillUnended(Connection(), candidate.id)) {
        runLock->ReleaseAndRemove();  // ended by its holder meanwhile
        continue;
      }
      InterruptedRun run = LoadRun(candidate.id);
      claimed_.emplace(Claim{candidate.id, candidate.lockKey, std::move(*runLock)});
      return run;
    }
  } catch (const std::exception& error) {
    NoteDamage(error);  // nothing to offer; the next run start reports or mends it
    claimHindrance_ = "Не удалось прочитать выгрузки из «" + file_.string() + "»: " + error.what();
  }
  return std::nullopt;
}

std::optional<std::string> ResultsStore::ClaimHindrance() {
  std::lock_guard lock(fileMutex_);
  if (claimHindrance_) return claimHindrance_;
  if (!notices_.empty()) return notices_.front();  // the damaged file moved aside at opening
  return std::nullopt;
}

JournalNotes ResultsStore::DismissInterruptedRun(std::int64_t claimedRunId, JournalTime endedAt) {
  std::lock_guard lock(fileMutex_);
  if (!claimed_ || claimed_->id != claimedRunId) {
    return FailureNote(kNotClaimed);
  }
  try {
    SqliteTransaction transaction(Connection());
    MarkEnded(claimedRunId, RunEnd::Dismissed, endedAt);
    transaction.Commit();
    claimed_->lock.ReleaseAndRemove();
    claimed_.reset();
    return {};
  } catch (const std::exception& error) {
    claimed_.reset();
    return FailureNote(error.what());
  }
}

InterruptedRun ResultsStore::LoadRun(std::int64_t runId) {
  InterruptedRun run;
  if (!ReadRunRow(Connection(), runId, run)) throw NoSuchRun(runId);
  run.start.listingUrls = TextsOf(
      Connection(), "SELECT url FROM listing_urls WHERE run_id = ?1 ORDER BY position", runId);
  if (run.cardUrls) {
    *run.cardUrls = TextsOf(Connection(),
                           "SELECT url FROM card_urls WHERE run_id = ?1 ORDER BY position", runId);
  }
  run.records = RecordsOf(Connection(), runId);
  run.logLines = TextsOf(Connection(), kRunLines, runId);
  return run;
}

StoreResult<std::vector<RunSummary>> ResultsStore::ListRuns() {
  std::lock_guard lock(fileMutex_);
  return Answer([&] {
    SqliteStatement runs(Connection(),
                         "SELECT id, started_at, ended_at, outcome, card_count, "
                         "(SELECT count(*) FROM records WHERE records.run_id = runs.id) "
                         "FROM runs ORDER BY id");
    std::vector<RunSummary> found;
    while (runs.Step()) {
      RunSummary run;
      run.id = runs.Int(0);
      run.startedAt = JournalTimeOf(runs.Int(1));
      if (!runs.IsNull(2)) run.endedAt = JournalTimeOf(runs.Int(2));
      if (!runs.IsNull(3)) run.how = RunEndOfWord(runs.Text(3));
      if (!runs.IsNull(4)) run.cards = static_cast<int>(runs.Int(4));
      run.records = static_cast<int>(runs.Int(5));
      found.push_back(run);
    }
    return found;
  });
}

StoreResult<std::vector<ProducerRecord>> ResultsStore::RunRecords(std::int64_t runId) {
  std::lock_guard lock(fileMutex_);
  return Answer([&] {
    InterruptedRun run;
    if (!ReadRunRow(Connection(), runId, run)) throw NoSuchRun(runId);
    std::vector<ProducerRecord> records;
    for (StoredRecord& stored : RecordsOf(Connection(), runId)) {
      records.push_back(std::move(stored.record));
    }
    return records;
  });
}

StoreResult<std::vector<std::string>> ResultsStore::RunLogLines(std::int64_t runId) {
  std::lock_guard lock(fileMutex_);
  return Answer([&] {
    InterruptedRun run;
    if (!ReadRunRow(Connection(), runId, run)) throw NoSuchRun(runId);
    return TextsOf(Connection(), kRunLines, runId);
  });
}

StoreResult<std::vector<std::string>> ResultsStore::UnrecordedCardUrls(
    const std::vector<std::string>& cardUrls) {
  std::lock_guard lock(fileMutex_);
  return Answer([&] {
    SqliteStatement seen(Connection(), "SELECT 1 FROM card_sightings WHERE url = ?1");
    std::vector<std::string> unrecorded;
    for (const std::string& url : cardUrls) {
      seen.Reset();
      if (!seen.Bind(1, url).Step()) unrecorded.push_back(url);
    }
    return unrecorded;
  });
}

StoreResult<std::optional<CardSighting>> ResultsStore::Sighting(const std::string& cardUrl) {
  std::lock_guard lock(fileMutex_);
  return Answer([&] {
    SqliteStatement seen(Connection(),
                         "SELECT first_seen, last_seen FROM card_sightings WHERE url = ?1");
    std::optional<CardSighting> sighting;
    if (seen.Bind(1, cardUrl).Step()) {
      sighting = CardSighting{JournalTimeOf(seen.Int(0)), JournalTimeOf(seen.Int(1))};
    }
    return sighting;
  });
}
