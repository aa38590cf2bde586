// The results store: every run's start, end, selection, card list, records and log lines
// in one SQLite file (WAL journal, synchronous=FULL, foreign keys, prepared statements
// only), behind the run's journal (scraper/run_journal.h, whose contract holds here), plus
// the queries of the front ends.
//
// Records as versions: a card's URL is stored once and its fields once per distinct
// content, and a run's records refer to the versions they saw (card_versions.h). While a
// run can be written its card list, records and lines are rows, each committed as the
// journal's contract says; once it has ended they are packed (packed_run.h), so a run
// over an unchanged catalog costs a few bytes per card. Its end also keeps its field
// coverage and the counts of its change report against its previous comparable run
// (run_findings.h).
//
// Bounded: when a run starts, the store keeps the last 19 ended runs (by end) in full,
// so that with the run being started, once it ends, it holds the last 20; older ended
// runs are deleted, and so is an interrupted run that started before every kept one did,
// unless a living instance holds it. A run goes with its lock file. Then the versions and
// cards that no run refers to any more go (version_sweep.h). Beside them the store keeps,
// for every card URL an ended run recorded, when it was first and last fetched; that
// outlives the runs' deletion.
//
// Ownership between instances: a lock file per run beside the store
// ("<file>-run-<key>.lock", see run_lock.h), held from the start (or claim) of a run to
// its end, and released by the system when the holder dies. A run whose end the store
// could not write leaves its end mark in the lock file's place (run_files.h): it is never
// offered, and its end is written at the next run start or claim.
//
// Opening: a file that is not SQLite, another program's database, a newer schema or a
// path that cannot be opened is left as it is and Open fails with the reason; when the
// store's folder takes no new file (a read-only folder), the reason is the one a probe
// file got there (scraper/folder_probe.h) rather than SQLite's. A damaged
// SQLite file is moved aside ("<file>.corrupt-<UTC time>") and a new one is made, when
// found at opening or at a run start, and at the run start after a run that found it;
// the first run started then logs that. Any thread may call any member (one lock serialises
// the file); LogLine never waits for the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scraper/change_report.h"
#include "scraper/field_coverage.h"
#include "scraper/run_journal.h"
#include "store/card_versions.h"
#include "store/run_lock.h"
#include "store/sqlite_connection.h"
#include "store/store_result.h"

inline constexpr int kKeptEndedRuns = 20;

// An ended run's change report against its previous comparable run, as its end kept it.
struct RunChanges {
  std::optional<std::int64_t> comparedRun;  // none once that run has been deleted
  JournalTime comparedStartedAt;
  ChangeCounts counts;
};

struct RunSummary {
  std::int64_t id = 0;
  JournalTime startedAt;
  std::optional<JournalTime> endedAt;
  std::optional<RunEnd> how;
  int records = 0;
  std::optional<int> cards;           // none while the listing phase had not ended
  std::optional<RunChanges> changes;  // none for a run that has not ended or had no
                                      // comparable run when it ended
};

struct RunCoverage {
  FieldCoverage coverage;
  std::optional<std::int64_t> previousRun;  // its previous comparable run
  FieldCoverage previousCoverage;           // that run's; empty when there is none
};

struct CardSighting {
  JournalTime firstSeen;
  JournalTime lastSeen;
};

class ResultsStore final : public RunJournal {
 public:
  static StoreResult<std::unique_ptr<ResultsStore>> Open(const std::filesystem::path& file);
  ~ResultsStore() override;
  ResultsStore(const ResultsStore&) = delete;
  ResultsStore& operator=(const ResultsStore&) = delete;

  const std::filesystem::path& File() const { return file_; }

  JournalNotes RunStarted(const RunStart& start) override;
  JournalNotes RunContinued(std::int64_t claimedRunId) override;
  void LogLine(const std::string& line) override;
  JournalNotes CommitLines() override;
  using RunJournal::CardListReady;
  JournalNotes CardListReady(const std::vector<std::string>& cardUrls,
                             bool listingComplete) override;
  Known KnownCards(const std::vector<std::string>& cardUrls) override;
  JournalNotes RecordFetched(int position, const ProducerRecord& record,
                             JournalTime fetchedAt) override;
  RunComparison CompareWithPreviousRun() override;
  JournalNotes RunEnded(RunEnd how, JournalTime endedAt) override;
  std::optional<InterruptedRun> ClaimInterruptedRun() override;
  JournalNotes DismissInterruptedRun(std::int64_t claimedRunId, JournalTime endedAt) override;

  // Why the latest ClaimInterruptedRun could not look at the stored runs (a read failed),
  // or else that the file was found damaged at opening and moved aside with its runs (the
  // line that tells so, which the next run start logs as well); none otherwise.
  std::optional<std::string> ClaimHindrance();

  // Every stored run, by id.
  StoreResult<std::vector<RunSummary>> ListRuns();
  // One run's records in card-list order; fails for a run that is not stored.
  StoreResult<std::vector<ProducerRecord>> RunRecords(std::int64_t runId);
  // One run's log lines in the order they were logged; fails for a run that is not stored.
  StoreResult<std::vector<std::string>> RunLogLines(std::int64_t runId);
  // The URLs of `cardUrls` that no ended run recorded, in their order.
  StoreResult<std::vector<std::string>> UnrecordedCardUrls(const std::vector<std::string>& cardUrls);
  StoreResult<std::optional<CardSighting>> Sighting(const std::string& cardUrl);

  // The previous comparable run of a stored run (scraper/run_journal.h): of an ended run
  // among the runs that ended before it, of any other among all ended runs. None when
  // there is none; fails for a run that is not stored.
  StoreResult<std::optional<std::int64_t>> PreviousComparableRun(std::int64_t runId);
  // The change report from run `earlier` to run `later`, any two stored runs (usually a
  // run and its previous comparable run); fails when one of them is not stored.
  StoreResult<ChangeReport> CompareRuns(std::int64_t earlier, std::int64_t later);
  // The field coverage of a stored run and of its previous comparable run.
  StoreResult<RunCoverage> Coverage(std::int64_t runId);

 private:
  struct OpenRun {
    std::int64_t id = 0;
    std::string lockKey;
    RunLock lock;
    std::int64_t nextLine = 0;
    bool writing = true;
    bool findingsKept = false;  // by CompareWithPreviousRun, and no record came since
  };
  struct Claim {
    std::int64_t id = 0;
    std::string lockKey;
    RunLock lock;
  };
  static constexpr const char* kNotClaimed = "выгрузка не взята этим экземпляром программы";

  ResultsStore(std::filesystem::path file, std::unique_ptr<SqliteConnection> connection,
               JournalNotes notices);

  std::vector<std::string> TakeLines();
  void AcceptLines(bool accept);  // also drops the kept lines
  // With fileMutex_ held: runs `write` for the open run in one transaction after the kept
  // lines; on a failure stops writing the run and returns its note.
  template <class Write>
  JournalNotes WriteOpenRun(Write&& write);
  SqliteStatement& Prepared(std::unique_ptr<SqliteStatement>& slot, const char* sql);
  CardVersions& Versions();  // on the current connection
  std::string FailureLine(const std::string& reason) const;
  JournalNotes FailureNote(const std::string& reason) const;
  JournalNotes TakeNotices();
  std::optional<RunLock> LockRun(const std::string& lockKey);  // none: held elsewhere
  // Ends the run and keeps its findings (unless `findingsKept`), in the caller's
  // transaction.
  void MarkEnded(std::int64_t runId, RunEnd how, JournalTime endedAt, bool findingsKept = false);
  // Packs an ended run in a transaction of its own; a failure leaves it in rows, for the
  // next run start to pack.
  void PackQuietly(std::int64_t runId);
  // The open run's end as a mark beside the store, when the store could not take it.
  void LeaveEndMark(RunEnd how, JournalTime endedAt);
  // Writes the end of every unended run that left an end mark, and removes the marks
  // that are done with; returns the lock keys of the marked runs still unended.
  std::vector<std::string> SettleEndMarks();
  // Inside the run start's transaction: deletes what retention lets go and returns the
  // locks of the deleted runs, whose files go once the deletion is committed.
  std::vector<RunLock> PruneOldRuns();
  InterruptedRun LoadRun(std::int64_t runId);
  void LeaveOpenRun();  // the open run stays interrupted
  void StartRun(const RunStart& start);
  // A file found damaged is moved aside and a new one made at the next run start.
  void NoteDamage(const std::exception& error);
  void ReplaceDamagedFile();  // needs damage_
  SqliteConnection& Connection();  // throws when the file could not be opened again

  const std::filesystem::path file_;
  std::mutex fileMutex_;  // guards everything below up to linesMutex_
  std::unique_ptr<SqliteConnection> connection_;
  std::unique_ptr<SqliteStatement> insertLine_;  // prepared once, for every line
  std::unique_ptr<SqliteStatement> insertRecord_;
  std::unique_ptr<CardVersions> versions_;  // on connection_, for the records
  std::optional<std::string> damage_;  // why the file is taken for damaged
  JournalNotes notices_;
  std::optional<OpenRun> run_;
  std::optional<Claim> claimed_;  // an interrupted run taken for the question
  std::optional<std::string> claimHindrance_;  // why the latest claim could not look

  std::mutex linesMutex_;  // guards the kept lines; never held while waiting for the file
  bool acceptingLines_ = false;
  std::vector<std::string> keptLines_;
};

// The journal the program gives its runs: the store at `file`, or, when it cannot be
// opened, UnsavedRunJournal with the reason.
std::unique_ptr<RunJournal> OpenRunJournal(const std::filesystem::path& file);
// A journal that stores nothing and gives "Результаты не сохраняются в <file>: <reason>"
// at every start.
std::unique_ptr<RunJournal> UnsavedRunJournal(const std::filesystem::path& file,
                                              const std::string& reason);
