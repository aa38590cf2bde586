// The journal side of the results store: a run's start, lines, card list, records and
// end, each written in one transaction with the lines kept before it.
#include "store/results_store.h"

#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <utility>

#include "store/run_files.h"
#include "store/store_opening.h"
#include "store/store_values.h"

namespace {

constexpr const char* kInsertLine = "INSERT INTO log_lines (run_id, seq, line) VALUES (?1, ?2, ?3)";
constexpr const char* kInsertRecord =
    "INSERT INTO records (run_id, position, fetched_at, section, subsection, subsection2, "
    "region, city, name, description, legal_entity, inn, address, phone, whatsapp, email, "
    "website, card_url) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
    "?15, ?16, ?17, ?18)";

// 128 random bits as hex: names the run's lock file, unique across files and instances.
std::string NewLockKey() {
  std::random_device random;
  std::string key;
  for (int part = 0; part < 4; ++part) {
    std::array<char, 9> hex{};
    std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(random()));
    key += hex.data();
  }
  return key;
}

// `insert` takes the run, the position (from 0) and the URL.
void InsertUrls(SqliteConnection& connection, const char* insert, std::int64_t runId,
                const std::vector<std::string>& urls) {
  SqliteStatement url(connection, insert);
  std::int64_t position = 0;
  for (const std::string& text : urls) {
    url.Bind(1, runId).Bind(2, position++).Bind(3, text).Run();
    url.Reset();
  }
}

std::int64_t InsertRun(SqliteConnection& connection, const RunStart& start,
                       const std::string& lockKey) {
  SqliteStatement(connection,
                  "INSERT INTO runs (lock_key, started_at, test_export, base_url, output_file) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, lockKey)
      .Bind(2, StoreTime(start.startedAt))
      .Bind(3, std::int64_t{start.testExport ? 1 : 0})
      .Bind(4, start.baseUrl)
      .Bind(5, start.outputFile)
      .Run();
  const std::int64_t runId = connection.LastInsertId();
  InsertUrls(connection, "INSERT INTO listing_urls (run_id, position, url) VALUES (?1, ?2, ?3)",
             runId, start.listingUrls);
  return runId;
}

void InsertCardList(SqliteConnection& connection, std::int64_t runId,
                    const std::vector<std::string>& cardUrls) {
  SqliteStatement count(connection,
                        "UPDATE runs SET card_count = ?2 WHERE id = ?1 AND card_count IS NULL");
  count.Bind(1, runId).Bind(2, static_cast<std::int64_t>(cardUrls.size())).Run();
  if (connection.Changes() != 1) throw std::runtime_error("список карточек уже записан");
  InsertUrls(connection, "INSERT INTO card_urls (run_id, position, url) VALUES (?1, ?2, ?3)",
             runId, cardUrls);
}

std::int64_t NextLineOf(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement next(connection,
                       "SELECT coalesce(max(seq) + 1, 0) FROM log_lines WHERE run_id = ?1");
  next.Bind(1, runId);
  return next.Step() ? next.Int(0) : 0;
}

}  // namespace

ResultsStore::ResultsStore(std::filesystem::path file,
                           std::unique_ptr<SqliteConnection> connection, JournalNotes notices)
    : file_(std::move(file)), connection_(std::move(connection)), notices_(std::move(notices)) {}

ResultsStore::~ResultsStore() = default;

JournalNotes ResultsStore::RunStarted(const RunStart& start) {
  std::lock_guard lock(fileMutex_);
  LeaveOpenRun();
  claimed_.reset();
  std::string failure;
  for (int attempt = 0; attempt < 2; ++attempt) {  // the second on a new file
    try {
      if (damage_) ReplaceDamagedFile();
      if (!connection_) connection_ = ConnectStore(file_);
      StartRun(start);
      return TakeNotices();
    } catch (const std::exception& error) {
      failure = error.what();
      NoteDamage(error);
      if (!damage_) break;
    }
  }
  JournalNotes notes = TakeNotices();
  notes.push_back(FailureLine(failure));
  return notes;
}

void ResultsStore::StartRun(const RunStart& start) {
  (void)SettleEndMarks();  // so that retention counts those runs as ended
  SqliteTransaction transaction(Connection());
  std::vector<RunLock> pruned = PruneOldRuns();
  const std::string key = NewLockKey();
  const std::int64_t runId = InsertRun(Connection(), start, key);
  std::optional<RunLock> runLock = LockRun(key);
  if (!runLock) throw std::runtime_error("файл блокировки выгрузки занят");
  try {
    transaction.Commit();
  } catch (...) {
    runLock->ReleaseAndRemove();
    throw;
  }
  for (RunLock& gone : pruned) gone.ReleaseAndRemove();
  run_.emplace(OpenRun{runId, key, std::move(*runLock), 0, true});
  AcceptLines(true);
}

JournalNotes ResultsStore::RunContinued(std::int64_t claimedRunId) {
  std::lock_guard lock(fileMutex_);
  LeaveOpenRun();
  JournalNotes notes = TakeNotices();
  if (!claimed_ || claimed_->id != claimedRunId) {
    claimed_.reset();
    notes.push_back(FailureLine(kNotClaimed));
    return notes;
  }
  try {
    const std::int64_t nextLine = NextLineOf(Connection(), claimedRunId);
    run_.emplace(
        OpenRun{claimedRunId, claimed_->lockKey, std::move(claimed_->lock), nextLine, true});
    claimed_.reset();
    AcceptLines(true);
  } catch (const std::exception& error) {
    claimed_.reset();
    notes.push_back(FailureLine(error.what()));
  }
  return notes;
}

void ResultsStore::LogLine(const std::string& line) {
  std::lock_guard lock(linesMutex_);
  if (acceptingLines_) keptLines_.push_back(line);
}

JournalNotes ResultsStore::CommitLines() {
  {
    std::lock_guard lock(linesMutex_);
    if (keptLines_.empty()) return {};
  }
  std::lock_guard lock(fileMutex_);
  return WriteOpenRun([] {});
}

JournalNotes ResultsStore::CardListReady(const std::vector<std::string>& cardUrls) {
  std::lock_guard lock(fileMutex_);
  return WriteOpenRun([&] { InsertCardList(Connection(), run_->id, cardUrls); });
}

JournalNotes ResultsStore::RecordFetched(int position, const ProducerRecord& record,
                                         JournalTime fetchedAt) {
  std::lock_guard lock(fileMutex_);
  return WriteOpenRun([&] {
    SqliteStatement& insert = Prepared(insertRecord_, kInsertRecord);
    insert.Bind(1, run_->id).Bind(2, std::int64_t{position}).Bind(3, StoreTime(fetchedAt));
    BindRecord(insert, 4, record);
    insert.Run();
  });
}

JournalNotes ResultsStore::RunEnded(RunEnd how, JournalTime endedAt) {
  std::lock_guard lock(fileMutex_);
  if (!run_) return {};
  const bool wasWriting = run_->writing;
  JournalNotes notes = WriteOpenRun([&] { MarkEnded(run_->id, how, endedAt); });
  if (wasWriting && notes.empty()) {
    run_->lock.ReleaseAndRemove();
  } else {
    LeaveEndMark(how, endedAt);  // the run has ended all the same: never offer it
  }
  LeaveOpenRun();
  return notes;
}

template <class Write>
JournalNotes ResultsStore::WriteOpenRun(Write&& write) {
  if (!run_ || !run_->writing) return {};
  const std::vector<std::string> lines = TakeLines();
  try {
    SqliteTransaction transaction(Connection());
    SqliteStatement& insert = Prepared(insertLine_, kInsertLine);
    std::int64_t seq = run_->nextLine;
    for (const std::string& line : lines) {
      insert.Bind(1, run_->id).Bind(2, seq++).Bind(3, line).Run();
      insert.Reset();
    }
    write();
    transaction.Commit();
    run_->nextLine = seq;
    return {};
  } catch (const std::exception& error) {
    run_->writing = false;
    AcceptLines(false);
    NoteDamage(error);
    return FailureNote(error.what());
  }
}

SqliteStatement& ResultsStore::Prepared(std::unique_ptr<SqliteStatement>& slot, const char* sql) {
  if (!slot) slot = std::make_unique<SqliteStatement>(Connection(), sql);
  slot->Reset();
  return *slot;
}

void ResultsStore::MarkEnded(std::int64_t runId, RunEnd how, JournalTime endedAt) {
  SqliteStatement end(Connection(),
                      "UPDATE runs SET ended_at = ?2, outcome = ?3 WHERE id = ?1 AND ended_at IS NULL");
  end.Bind(1, runId).Bind(2, StoreTime(endedAt)).Bind(3, std::string(RunEndWord(how))).Run();
  if (Connection().Changes() != 1) throw std::runtime_error("выгрузка уже завершена");
  SqliteStatement(Connection(),
                  "INSERT INTO card_sightings (url, first_seen, last_seen) "
                  "SELECT card_url, min(fetched_at), max(fetched_at) FROM records "
                  "WHERE run_id = ?1 GROUP BY card_url "
                  "ON CONFLICT (url) DO UPDATE SET first_seen = min(first_seen, excluded.first_seen), "
                  "last_seen = max(last_seen, excluded.last_seen)")
      .Bind(1, runId)
      .Run();
}

std::vector<std::string> ResultsStore::TakeLines() {
  std::lock_guard lock(linesMutex_);
  return std::exchange(keptLines_, {});
}

void ResultsStore::AcceptLines(bool accept) {
  std::lock_guard lock(linesMutex_);
  acceptingLines_ = accept;
  keptLines_.clear();
}

std::string ResultsStore::FailureLine(const std::string& reason) const {
  return "Результаты не сохраняются в " + file_.string() + ": " + reason;
}

JournalNotes ResultsStore::FailureNote(const std::string& reason) const {
  return {FailureLine(reason)};
}

JournalNotes ResultsStore::TakeNotices() { return std::exchange(notices_, {}); }

std::optional<RunLock> ResultsStore::LockRun(const std::string& lockKey) {
  RunLock::Attempt attempt = RunLock::TryAcquire(RunLockFile(file_, lockKey));
  if (auto* failure = std::get_if<RunLock::Failure>(&attempt)) {
    throw std::runtime_error(failure->reason);
  }
  if (auto* acquired = std::get_if<RunLock>(&attempt)) return std::move(*acquired);
  return std::nullopt;
}

void ResultsStore::LeaveOpenRun() {
  run_.reset();
  AcceptLines(false);
}
