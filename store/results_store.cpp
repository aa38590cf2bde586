// The journal side of the results store: a run's start, lines, card list, records and
// end, each written in one transaction with the lines kept before it.
#include "store/results_store.h"

#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <utility>

#include "store/run_content.h"
#include "store/run_files.h"
#include "store/run_findings.h"
#include "store/store_opening.h"
#include "store/store_values.h"
#include "store/version_sweep.h"

namespace {

constexpr const char* kInsertLine = "INSERT INTO log_lines (run_id, seq, line) VALUES (?1, ?2, ?3)";
constexpr const char* kInsertRecord =
    "INSERT INTO run_records (run_id, position, version_id, fetched_at) VALUES (?1, ?2, ?3, ?4)";

// 128 random bits as hex: names the run's lock file, unique across files and instances.
std::string NewLockKey() {
  // Each part is 32 bits padded to eight digits, the ninth char being the terminator, so 0x2a
  // gives "0000002a" and the key always has 32 characters.
  std::random_device random;
  std::string key;
  for (int part = 0; part < 4; ++part) {
    std::array<char, 9> hex{};
    std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(random()));
    key += hex.data();
  }
  return key;
}

void InsertListingUrls(SqliteConnection& connection, std::int64_t runId,
                       const std::vector<std::string>& urls) {
  SqliteStatement url(connection,
                      "INSERT INTO listing_urls (run_id, position, url) VALUES (?1, ?2, ?3)");
  // Positions count from 0 in the order given, which keeps the queue order. The statement is reset
  // after each row because SQLite refuses new bindings on one that has been stepped.
  std::int64_t position = 0;
  for (const std::string& text : urls) {
    url.Bind(1, runId).Bind(2, position++).Bind(3, text).Run();
    url.Reset();
  }
}

std::int64_t InsertRun(SqliteConnection& connection, const RunStart& start,
                       const std::string& lockKey) {
  SqliteStatement(connection,
                  "INSERT INTO runs (lock_key, started_at, test_export, base_url, skip_known, "
                  "output_file) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .Bind(1, lockKey)
      .Bind(2, StoreTime(start.startedAt))
      .Bind(3, std::int64_t{start.testExport ? 1 : 0})
      .Bind(4, start.baseUrl)
      .Bind(5, std::int64_t{start.skipKnown ? 1 : 0})
      .Bind(6, start.outputFile)
      .Run();
  // Read before the listing URLs go in, since their inserts could change the connection's last id.
  const std::int64_t runId = connection.LastInsertId();
  InsertListingUrls(connection, runId, start.listingUrls);
  return runId;
}

// The list can be written once per run: the UPDATE matches only while card_count is NULL, and a
// second call changes no row and throws. An empty list stores a count of 0, which still differs
// from NULL, the listing phase not having ended.
void InsertCardList(SqliteConnection& connection, CardVersions& versions, std::int64_t runId,
                    const std::vector<std::string>& cardUrls, bool listingComplete) {
  SqliteStatement count(connection,
                        "UPDATE runs SET card_count = ?2, listing_complete = ?3 "
                        "WHERE id = ?1 AND card_count IS NULL");
  count.Bind(1, runId)
      .Bind(2, static_cast<std::int64_t>(cardUrls.size()))
      .Bind(3, std::int64_t{listingComplete ? 1 : 0})
      .Run();
  if (connection.Changes() != 1) throw std::runtime_error("список карточек уже записан");
  SqliteStatement card(connection,
                       "INSERT INTO run_cards (run_id, position, card_id) VALUES (?1, ?2, ?3)");
  std::int64_t position = 0;
  for (const std::string& url : cardUrls) {
    card.Reset();
    card.Bind(1, runId).Bind(2, position++).Bind(3, versions.Card(url)).Run();
  }
}

// Lines numbered 0 to 4 give 5; a run without lines gives 0, as max() over no rows is NULL.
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

// Whatever run was open or claimed is let go first, so a failed start leaves no run to write to.
// The pending notices come back either way, with the failure line last.
JournalNotes ResultsStore::RunStarted(const RunStart& start) {
  MutexLock lock(fileMutex_);
  LeaveOpenRun();
  DropClaim();
  std::string failure;
  // The second turn comes only when the first failure was noted as damage: damage_ is then set,
  // and the file is replaced before the run is started again. Any other failure would just repeat,
  // so it ends the loop.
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
  // Pruning, packing, sweeping and the new run's row commit together, so a failed start deletes
  // nothing.
  SqliteTransaction transaction(Connection());
  std::vector<RunLock> pruned = PruneOldRuns();
  PackEndedRuns(Connection());                // runs whose packing failed at their end
  DeleteUnreferencedVersions(Connection());  // after the deletion of runs
  const std::string key = NewLockKey();
  const std::int64_t runId = InsertRun(Connection(), start, key);
  // Taken before the commit, so that no other instance can ever see the new run's row with its
  // lock free. If the commit fails, the lock file is removed, as no stored run refers to it.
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

// Goes on only with the run claimed before under the same id; with another id the claim is lost
// too, and the caller gets the failure line. Any failure leaves no run open.
JournalNotes ResultsStore::RunContinued(std::int64_t claimedRunId) {
  MutexLock lock(fileMutex_);
  LeaveOpenRun();
  JournalNotes notes = TakeNotices();
  if (!claimed_ || claimed_->id != claimedRunId) {
    DropClaim();
    notes.push_back(FailureLine(kNotClaimed));
    return notes;
  }
  try {
    if (claimed_->reopen) {
      SqliteTransaction transaction(Connection());
      Reopen(claimedRunId);
      transaction.Commit();
    }
    // Read after the reopening, which brings packed lines back to rows; before it, log_lines would
    // not show them and numbering would start too low.
    const std::int64_t nextLine = NextLineOf(Connection(), claimedRunId);
    run_.emplace(
        OpenRun{claimedRunId, claimed_->lockKey, std::move(claimed_->lock), nextLine, true});
    DropClaim();
    AcceptLines(true);
  } catch (const std::exception& error) {
    DropClaim();
    notes.push_back(FailureLine(error.what()));
  }
  return notes;
}

// Takes only linesMutex_, and the line waits in memory until the next WriteOpenRun commits it.
// Lines logged while no run accepts them are dropped.
void ResultsStore::LogLine(const std::string& line) {
  MutexLock lock(linesMutex_);
  if (acceptingLines_) keptLines_.push_back(line);
}

// The lines' lock is let go before the file's is taken, which keeps the order of the two locks.
// The write itself is empty because WriteOpenRun stores the kept lines anyway.
JournalNotes ResultsStore::CommitLines() {
  {
    MutexLock lock(linesMutex_);
    if (keptLines_.empty()) return {};
  }
  MutexLock lock(fileMutex_);
  return WriteOpenRun([]() REQUIRES(fileMutex_) {});
}

JournalNotes ResultsStore::CardListReady(const std::vector<std::string>& cardUrls,
                                         bool listingComplete) {
  MutexLock lock(fileMutex_);
  return WriteOpenRun([&]() REQUIRES(fileMutex_) {
    InsertCardList(Connection(), Versions(), run_->id, cardUrls, listingComplete);
    // Findings made before this list no longer fit the run, so its end has to compute them again.
    run_->findingsKept = false;
  });
}

// On success the flags run parallel to cardUrls. They are empty after a failure, and also without
// notes when no run is being written, since the write is then never called; check the size before
// indexing.
RunJournal::Known ResultsStore::KnownCards(const std::vector<std::string>& cardUrls) {
  MutexLock lock(fileMutex_);
  std::vector<bool> known;
  JournalNotes notes = WriteOpenRun([&]() REQUIRES(fileMutex_) {
    known.reserve(cardUrls.size());
    for (const std::string& url : cardUrls) known.push_back(Versions().RecordedByEndedRun(url));
  });
  if (!notes.empty()) known.clear();
  return {std::move(notes), std::move(known)};
}

JournalNotes ResultsStore::RecordFetched(int position, const ProducerRecord& record,
                                         JournalTime fetchedAt) {
  MutexLock lock(fileMutex_);
  return WriteOpenRun([&]() REQUIRES(fileMutex_) {
    CardVersions& versions = Versions();
    // The card, its version and the run's reference to it are written in the same transaction, so
    // a committed reference has its version.
    const std::int64_t version = versions.Version(versions.Card(record.cardUrl), record);
    Prepared(insertRecord_, kInsertRecord)
        .Bind(1, run_->id)
        .Bind(2, std::int64_t{position})
        .Bind(3, version)
        .Bind(4, StoreTime(fetchedAt))
        .Run();
    run_->findingsKept = false;
  });
}

// Gives an empty comparison when no run is being written, and one with only notes when the write
// fails.
RunComparison ResultsStore::CompareWithPreviousRun() {
  MutexLock lock(fileMutex_);
  RunComparison comparison;
  if (!run_ || !run_->writing) return comparison;
  RunFindings findings;
  FieldCoverage previousCoverage;
  comparison.notes = WriteOpenRun([&]() REQUIRES(fileMutex_) {
    findings = KeepFindings(Connection(), run_->id);
    if (findings.compared) previousCoverage = CoverageOf(Connection(), findings.compared->run);
  });
  if (!comparison.notes.empty()) return comparison;
  // Set only after the commit, so RunEnded skips the findings only when they are really stored; a
  // later record or card list clears it.
  run_->findingsKept = true;
  comparison.coverage = findings.coverage;
  if (findings.compared) {
    RunFindings::Compared& compared = *findings.compared;
    comparison.previous = ComparedRun{compared.run, compared.startedAt, previousCoverage,
                                      std::move(compared.report)};
  }
  return comparison;
}

JournalNotes ResultsStore::RunEnded(RunEnd how, JournalTime endedAt, const LostPages& lost) {
  MutexLock lock(fileMutex_);
  if (!run_) return {};
  // Read before the write, because empty notes alone do not prove that the end was stored:
  // WriteOpenRun also returns none when writing had stopped earlier. Only both together allow the
  // lock file to go; otherwise an end mark is left.
  const bool wasWriting = run_->writing;
  JournalNotes notes = WriteOpenRun([&]() REQUIRES(fileMutex_) {
    MarkEnded(run_->id, how, endedAt, run_->findingsKept, lost);
  });
  if (wasWriting && notes.empty()) {
    PackQuietly(run_->id);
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
  // Taken out before the transaction, so lines logged meanwhile wait for the next one. If this one
  // fails, the taken lines are lost along with the rest of the run's writing.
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
    // Moves on only after the commit, so the counter matches the stored rows: from 5, three lines
    // take 5, 6 and 7 and leave 8.
    run_->nextLine = seq;
    return {};
  } catch (const std::exception& error) {
    // Later calls for this run return at the top without notes, so a failure is reported once and
    // not for every record.
    run_->writing = false;
    AcceptLines(false);
    NoteDamage(error);
    return FailureNote(error.what());
  }
}

SqliteStatement& ResultsStore::Prepared(std::unique_ptr<SqliteStatement>& slot, const char* sql) {
  // The leading :: picks the free function; without it the name would find this member.
  return ::Prepared(slot, Connection(), sql);
}

void ResultsStore::MarkEnded(std::int64_t runId, RunEnd how, JournalTime endedAt,
                             bool findingsKept, const std::optional<LostPages>& lost) {
  // The ended_at condition lets an end be written only once; a second try changes no row and
  // throws, and so leaves the first end as it was. Unknown losses are stored as NULL, which stays
  // distinct from 0 lost.
  SqliteStatement end(Connection(),
                      "UPDATE runs SET ended_at = ?2, outcome = ?3, lost_listing_pages = ?4, "
                      "lost_cards = ?5 WHERE id = ?1 AND ended_at IS NULL");
  end.Bind(1, runId).Bind(2, StoreTime(endedAt)).Bind(3, std::string(RunEndWord(how)));
  if (lost) {
    end.Bind(4, static_cast<std::int64_t>(lost->listingPages))
        .Bind(5, static_cast<std::int64_t>(lost->cards));
  } else {
    end.BindNull(4).BindNull(5);
  }
  end.Run();
  if (Connection().Changes() != 1) throw std::runtime_error("выгрузка уже завершена");
  // Widens each recorded card's sighting by this run's fetches: 100 to 300 with fetches at 250 and
  // 400 becomes 100 to 400. The coalesce is needed because SQLite's two-argument min and max give
  // NULL when either side is NULL. It reads run_records, so it must run while the records are
  // still rows, before PackRun.
  SqliteStatement(Connection(),
                  "UPDATE cards SET first_seen = min(coalesce(first_seen, seen.first), seen.first), "
                  "last_seen = max(coalesce(last_seen, seen.last), seen.last) "
                  "FROM (SELECT v.card_id AS card, min(r.fetched_at) AS first, "
                  "max(r.fetched_at) AS last FROM run_records AS r "
                  "JOIN versions AS v ON v.id = r.version_id WHERE r.run_id = ?1 "
                  "GROUP BY v.card_id) AS seen WHERE cards.id = seen.card")
      .Bind(1, runId)
      .Run();
  if (!findingsKept) KeepFindings(Connection(), runId);
}

// Runs after the end is committed, so a failure here cannot undo that end; it gives the caller no
// note, but may still mark the file as damaged.
void ResultsStore::PackQuietly(std::int64_t runId) {
  try {
    SqliteTransaction transaction(Connection());
    PackRun(Connection(), runId);
    transaction.Commit();
  } catch (const std::exception& error) {
    NoteDamage(error);
  }
}

// Bound to the connection of its first use, so it must be reset whenever connection_ is replaced.
CardVersions& ResultsStore::Versions() {
  if (!versions_) versions_ = std::make_unique<CardVersions>(Connection());
  return *versions_;
}

std::vector<std::string> ResultsStore::TakeLines() {
  MutexLock lock(linesMutex_);
  return std::exchange(keptLines_, {});
}

// Clears in both directions: lines of a run that was left never reach the next one.
void ResultsStore::AcceptLines(bool accept) {
  MutexLock lock(linesMutex_);
  acceptingLines_ = accept;
  keptLines_.clear();
}

std::string ResultsStore::FailureLine(const std::string& reason) const {
  return "Результаты не сохраняются в " + file_.string() + ": " + reason;
}

JournalNotes ResultsStore::FailureNote(const std::string& reason) const {
  return {FailureLine(reason)};
}

// Hands the notices out once; the next call gives none.
JournalNotes ResultsStore::TakeNotices() { return std::exchange(notices_, {}); }

// Keeps two refusals apart: a lock that could not be tried throws with its reason, while one held
// elsewhere gives none and leaves the decision to the caller.
std::optional<RunLock> ResultsStore::LockRun(const std::string& lockKey) {
  RunLock::Attempt attempt = RunLock::TryAcquire(RunLockFile(file_, lockKey));
  if (auto* failure = std::get_if<RunLock::Failure>(&attempt)) {
    throw std::runtime_error(failure->reason);
  }
  if (auto* acquired = std::get_if<RunLock>(&attempt)) return std::move(*acquired);
  return std::nullopt;
}

void ResultsStore::DropClaim() {
  if (claimed_ && claimed_->reopen) claimed_->lock.ReleaseAndRemove();  // moved away: nothing
  claimed_.reset();
}

// Drops lines not yet committed, so RunEnded calls it only after its last write. The lock file is
// not removed here.
void ResultsStore::LeaveOpenRun() {
  run_.reset();
  AcceptLines(false);
}
