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
// outlives the runs' deletion (card_sightings.h). The user may also forget a run
// (ForgetRun), which takes its sightings back with it.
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
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "scraper/change_report.h"
#include "scraper/field_coverage.h"
#include "base/thread_safety.h"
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
  std::vector<std::string> listingUrls;  // the selection's, in queue order
  bool testExport = false;
  std::optional<LostPages> lost;  // none: not ended, dismissed, or ended before the store
                                  // kept it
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

// A stored run claimed for its continuation, as far as the question about it needs it; its
// content (card list, records, lines) is read when it goes on (ClaimedRunContent).
struct ClaimedRunOutline {
  std::int64_t id = 0;
  JournalTime startedAt;
  int records = 0;
  std::optional<int> cards;  // none while the listing phase had not ended
  std::vector<std::string> listingUrls;
  std::string baseUrl;
  bool testExport = false;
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
  using RunJournal::RunEnded;
  JournalNotes RunEnded(RunEnd how, JournalTime endedAt, const LostPages& lost) override;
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

  // The history's side (results_store_history.cpp). As ClaimInterruptedRun, reading only
  // the outline of the run it claims.
  std::optional<ClaimedRunOutline> ClaimInterruptedRunOutline();
  // Claims the stored run `runId` for its continuation (RunContinued): an interrupted run
  // that no living instance holds, or a dismissed run with a card list. A dismissed run
  // becomes interrupted again once it is continued: its end, findings and sightings go,
  // its content returns to rows, and it ends as any run does. Fails with the reason
  // otherwise; a claim made before is dropped either way.
  StoreResult<ClaimedRunOutline> ClaimRun(std::int64_t runId);
  // The content of the run this store has claimed, as ClaimInterruptedRun gives it.
  StoreResult<InterruptedRun> ClaimedRunContent(std::int64_t claimedRunId);
  // Deletes a stored run with its records and lines, unless it is open here or another
  // instance holds it; the cards it recorded get their sightings without it
  // (card_sightings.h), and the versions and cards nothing refers to any more go. True
  // once it is gone.
  StoreResult<bool> ForgetRun(std::int64_t runId);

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
    bool reopen = false;  // a dismissed run, made interrupted again when it is continued
  };
  static constexpr const char* kNotClaimed = "выгрузка не взята этим экземпляром программы";

  ResultsStore(std::filesystem::path file, std::unique_ptr<SqliteConnection> connection,
               JournalNotes notices);

  std::vector<std::string> TakeLines() EXCLUDES(linesMutex_);
  void AcceptLines(bool accept) EXCLUDES(linesMutex_);  // also drops the kept lines
  // With fileMutex_ held: runs `write` for the open run in one transaction after the kept
  // lines; on a failure stops writing the run and returns its note.
  template <class Write>
  JournalNotes WriteOpenRun(Write&& write) REQUIRES(fileMutex_);
  SqliteStatement& Prepared(std::unique_ptr<SqliteStatement>& slot, const char* sql)
      REQUIRES(fileMutex_);
  // With fileMutex_ held: what `query` gives, or the failure it throws (noted as a sign of
  // damage by the second).
  template <class Query>
  StoreResult<std::invoke_result_t<Query&>> Answer(Query&& query) REQUIRES(fileMutex_);
  template <class T, class Query>
  StoreResult<T> AnswerNotingDamage(Query&& query) REQUIRES(fileMutex_);
  CardVersions& Versions() REQUIRES(fileMutex_);  // on the current connection
  std::string FailureLine(const std::string& reason) const;
  JournalNotes FailureNote(const std::string& reason) const;
  JournalNotes TakeNotices() REQUIRES(fileMutex_);
  std::optional<RunLock> LockRun(const std::string& lockKey);  // none: held elsewhere
  // Ends the run and keeps its findings (unless `findingsKept`) and the pages it lost (when
  // known), in the caller's transaction.
  void MarkEnded(std::int64_t runId, RunEnd how, JournalTime endedAt, bool findingsKept = false,
                 const std::optional<LostPages>& lost = std::nullopt) REQUIRES(fileMutex_);
  // The claimed dismissed run made interrupted again, in the caller's transaction.
  void Reopen(std::int64_t runId) REQUIRES(fileMutex_);
  // The run's outline; throws for a run that is not stored.
  ClaimedRunOutline Outline(std::int64_t runId) REQUIRES(fileMutex_);
  // Packs an ended run in a transaction of its own; a failure leaves it in rows, for the
  // next run start to pack.
  void PackQuietly(std::int64_t runId) REQUIRES(fileMutex_);
  // The open run's end as a mark beside the store, when the store could not take it.
  void LeaveEndMark(RunEnd how, JournalTime endedAt) REQUIRES(fileMutex_);
  // Writes the end of every unended run that left an end mark, and removes the marks
  // that are done with; returns the lock keys of the marked runs still unended.
  std::vector<std::string> SettleEndMarks() REQUIRES(fileMutex_);
  // Inside the run start's transaction: deletes what retention lets go and returns the
  // locks of the deleted runs, whose files go once the deletion is committed.
  std::vector<RunLock> PruneOldRuns() REQUIRES(fileMutex_);
  InterruptedRun LoadRun(std::int64_t runId) REQUIRES(fileMutex_);
  // With fileMutex_ held: claims the latest interrupted run no living instance holds and
  // returns what `read` gives of it; none when there is none or it cannot be read (the
  // hindrance then says why).
  template <class Read>
  std::optional<std::invoke_result_t<Read&, std::int64_t>> ClaimLatest(Read&& read)
      REQUIRES(fileMutex_);
  void LeaveOpenRun() REQUIRES(fileMutex_);  // the open run stays interrupted
  // Lets go of the claim; a dismissed run's lock file, made for the claim, goes with it.
  void DropClaim() REQUIRES(fileMutex_);
  void StartRun(const RunStart& start) REQUIRES(fileMutex_);
  // A file found damaged is moved aside and a new one made at the next run start.
  void NoteDamage(const std::exception& error) REQUIRES(fileMutex_);
  void ReplaceDamagedFile() REQUIRES(fileMutex_);  // needs damage_
  // Throws when the file could not be opened again.
  SqliteConnection& Connection() REQUIRES(fileMutex_);

  const std::filesystem::path file_;
  Mutex fileMutex_;  // serialises the file and everything that goes with it
  std::unique_ptr<SqliteConnection> connection_ GUARDED_BY(fileMutex_);
  // Prepared once, for every line and every record.
  std::unique_ptr<SqliteStatement> insertLine_ GUARDED_BY(fileMutex_);
  std::unique_ptr<SqliteStatement> insertRecord_ GUARDED_BY(fileMutex_);
  std::unique_ptr<CardVersions> versions_ GUARDED_BY(fileMutex_);  // on connection_
  std::optional<std::string> damage_ GUARDED_BY(fileMutex_);  // why the file is taken for damaged
  JournalNotes notices_ GUARDED_BY(fileMutex_);
  std::optional<OpenRun> run_ GUARDED_BY(fileMutex_);
  std::optional<Claim> claimed_ GUARDED_BY(fileMutex_);  // an interrupted run taken for the question
  std::optional<std::string> claimHindrance_ GUARDED_BY(fileMutex_);  // why the latest claim could not look

  // The kept lines; never held while waiting for the file, and taken after fileMutex_
  // where both are held.
  Mutex linesMutex_;
  bool acceptingLines_ GUARDED_BY(linesMutex_) = false;
  std::vector<std::string> keptLines_ GUARDED_BY(linesMutex_);
};

// The journal the program gives its runs: the store at `file`, or, when it cannot be
// opened, UnsavedRunJournal with the reason.
std::unique_ptr<RunJournal> OpenRunJournal(const std::filesystem::path& file);
// A journal that stores nothing and gives "Результаты не сохраняются в <file>: <reason>"
// at every start.
std::unique_ptr<RunJournal> UnsavedRunJournal(const std::filesystem::path& file,
                                              const std::string& reason);
