// The scraping run: one background thread that crawls the listing pages of the selected
// categories with up to `Limit` fetch workers, then fetches the producer cards one at a
// time, writes one workbook row per parsed card and tells its story in its run log
// (run_log.h), which its front end watches.
//
// States (State(), run_state.h), in the order a run passes through them:
//   Created        made by the front end; nothing happens until Resume()
//   Starting       ": Начинаем работу по выгрузке", the run opened in its journal,
//                  "Подключаемся к сайту...", the selection taken
//   Listing        the fetch loop over the listing pages, up to Limit workers at once
//   ErrorPause     a phase failed: its error and the pause logged, the run suspended and
//                  the resume timer armed, waiting until it is resumed
//   BetweenPhases  the progress reset; the card URLs (the first 5 with test export)
//                  become the queue; a run that skips what is known leaves out the
//                  cards an earlier ended run recorded
//   Cards          the workbook opened, the fetch loop over the card pages, one at a time
//   Finishing      the workbook closed and shown when a card was parsed, the progress
//                  reset, the end line and the log file
//   Ended          the run's thread has done its work: Finished()
// A phase returns what ended it: done (its queue and its workers are through), stopped
// (the stop request) or failed (an error, shown in ErrorPause). Listing goes on to
// BetweenPhases when done or failed, and to Finishing when stopped; BetweenPhases goes
// to Finishing when no card URL was found; Cards always goes on to Finishing, with
// "Сбор данных завершен" unless it was stopped.
// A run that lost listing pages or cards (fetches that failed for good) counts them in one
// line before "Сбор данных завершен", or before the end line when that line does not come.
//
// What the run finds about the site (the journal's comparison, see below):
//   - the early line: when each of the first 20 cards the run parses (a continuation: of
//     its own) has 13 or more of its 15 fields empty, ": Карточки не разбираются: ..."
//     right after the 20th card's line; the run goes on;
//   - skipping what is known (RunInputs::skipKnown, a continuation: its stored choice):
//     of the cards the card phase would fetch, those an earlier ended run recorded are
//     left out (after the test-export cut), and one line before the card phase says
//     ": Пропускаем уже известные карточки: N из M" (when M is not 0). The journal still
//     gets the whole card list, so its comparison sees the gone producers;
//   - the comparison, once, after the run's last record, for a run that has a card list:
//     the journal's notes, then a line per field whose coverage fell (": Поле «...»
//     заполнено у N из M карточек ..."), then ": По сравнению с выгрузкой <date> <time>:
//     новых N, пропало M, изменилось K", and the report goes into the workbook as its
//     change table (one that cannot be written gives ": Ошибка: <why>"). Where: when the
//     card phase was done or failed, after the lost-pages line and right before "Сбор
//     данных завершен"; when it was stopped, right before "Открываем файл с результатами"
//     (the lost-pages line keeps its place before the end line); without a card phase
//     (no card left to fetch), after the lost-pages line before the end line, with no
//     workbook. No previous comparable run: no line and no table. A run stopped in its
//     listing phase has no card list and compares nothing.
//
// The fetch loop makes passes until it is done or stopped: in the listing phase a start
// step, a collect step, the done test and a sleep; in the card phase the collect step
// comes first, so that a finished card is collected, its record committed and the next
// card started in the same pass. A sleep lasts one loop sleep (RunClock::loopSleep) and
// ends early when a worker finishes; at most one worker starts every two loop sleeps, at
// most Limit run at once in the listing phase and one in the card phase.
//
// Pause points, where a suspended run waits, holding no lock, until it is resumed:
//   - right after each line or progress the run adds to its log;
//   - at each sleep of the fetch loop;
//   - the error pause, right after the step that suspended the run.
// The error pause is one step on the front end's thread (RunSetup::handOff): the error
// line, the pause line, the resume timer armed and the run suspended, so that none of the
// front end's handlers comes between them; a stop requested before the step leaves only
// the error line, and the run goes on to its stop.
// Abandon() ends the run from any state at its next line or pause point: nothing more is
// logged and no log file is written.
//
// The journal (RunSetup::journal), when there is one: the run is started in it (or
// continued) before anything else the run logs but its start line; the log feeds it every
// line from then on (run_log.h). The lines are committed after each listing page and each
// card that gave no record, the card list once the listing phase has ended (after the
// test-export cut; complete only when that phase was done with every listing page read
// and nothing was cut, so that only then can a comparison call a producer gone), the
// known cards asked for when the run skips them, each record right after its card's line
// and before the next card is requested, the comparison where it comes (above), and the
// run's end (done, stopped or failed) after its log file. An abandoned run is not ended
// in the journal: it stays interrupted. Every text a journal call returns is logged as a
// line of the run.
//
// A continuation (RunSetup::continued) takes the stored selection, test export and choice
// to skip what is known, shows the stored lines first, logs "Продолжаем прерванную
// выгрузку" right after its start line, runs the listing phase again when the interrupted
// run had no card list, and otherwise fetches only the cards that have no record (and,
// when it skips what is known, that no ended run recorded), in card-list order; its
// workbook holds the stored records and the new ones in card-list order.
//
// Threads: Create, Resume, Suspend, Terminate, Suspended, Finished, Abandon, State, Log and
// the waits may be called from any thread. The run's thread touches the front end only in
// the error pause's step, which it hands to the front end's thread and waits for. Nothing
// is thrown out of the run's thread: failures become log lines.
//
// Ownership: front ends hold the run by shared_ptr. The run owns its log (shared with its
// watchers), its lists and one worker pool per phase; a phase's leftover workers stay in
// its pool until the run ends, when both pools end and reap them. With RunSetup::threads
// the run's thread keeps the run alive until it has reaped them, so dropping the last
// reference elsewhere never waits; without, the destructor waits for the thread and must
// not run on it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "base/thread_safety.h"
#include "fetch/worker_pool.h"
#include "scraper/first_cards_check.h"
#include "scraper/listing_page.h"
#include "scraper/results_workbook.h"
#include "scraper/run_continuation.h"
#include "scraper/run_handle.h"
#include "scraper/run_journal.h"
#include "scraper/run_log.h"
#include "scraper/run_setup.h"
#include "scraper/run_state.h"

// How a run ended, for a front end that reports it (the command line's exit status).
struct RunOutcome {
  bool stopped = false;                // a phase ended on the stop request
  bool phaseFailed = false;            // an error ended a phase (its error pause came)
  std::size_t failedListingPages = 0;  // fetches that failed for good
  std::size_t failedCards = 0;
  bool cardsDoNotParse = false;  // the early line came: the first cards parsed empty
  int coverageFalls = 0;         // fields whose coverage fell, each with its line
};

class TScraper : public RunHandle, public std::enable_shared_from_this<TScraper> {
 public:
  // A new run, suspended: nothing happens until Resume().
  static std::shared_ptr<TScraper> Create(RunSetup setup);
  ~TScraper() override;

  TScraper(const TScraper&) = delete;
  TScraper& operator=(const TScraper&) = delete;

  void Resume() override;
  void Suspend() override;
  void Terminate() override;
  bool Suspended() const override;
  bool Finished() const override;
  void Abandon() override;
  const std::shared_ptr<RunLog>& Log() const override { return log_; }

  RunState State() const { return state_.load(); }
  // How the run ended; all false and 0 until Finished().
  RunOutcome Outcome() const;
  // Wait for Finished(), or until the run is held at a pause point while suspended; false
  // when `bound` passed first.
  bool WaitFinished(std::chrono::milliseconds bound) const;
  bool WaitUntilHeld(std::chrono::milliseconds bound) const;

 private:
  // What ended a phase.
  struct PhaseEnd {
    enum Reason { Done, Stopped, Failed };
    Reason reason;
    std::string error;  // Failed: the error's message
  };
  // How the two phases differ inside the fetch loop.
  struct Phase {
    std::size_t mostRunning;
    WorkerPool& workers;
    std::function<void()> progressOnTake;
    // Every collected page after its line: `page` is the decoded text of a fetched one.
    std::function<void(const FetchOutcome& fetched, const std::string& page)> pageStep;
    std::size_t& failures;  // counts the fetches that failed for good
    // The card phase: a finished page is collected before the next fetch starts, so that
    // its record is in the journal before the next page is requested.
    bool collectFirst = false;
  };
  enum class Step { Continue, Stopped };
  using SteadyTime = std::chrono::steady_clock::time_point;

  explicit TScraper(RunSetup setup);
  WorkerSetup WorkerTemplate();
  void StartThread();

  // The run's thread, state by state.
  void ThreadBody();
  void Execute();
  RunEnd RunPhases();
  void StartRun();
  void ReadSelection();
  PhaseEnd ListingPhase();
  void ErrorPause(const std::string& error);
  void ErrorPauseStep(const std::string& message);  // on the front end's thread
  void BetweenPhases();
  void SkipKnownCards();
  RunEnd CardPhase();
  PhaseEnd::Reason CardLoop(ResultsWorkbook& book);
  void CardStep(const FetchOutcome& fetched, const std::string& page, ResultsWorkbook& book);
  void CloseWorkbook(ResultsWorkbook* book);
  void ShowResults(const std::filesystem::path& file);
  void LogLostPages();
  void LogComparison(ResultsWorkbook* openBook);
  void WriteChanges(ResultsWorkbook& book, const ChangeReport& report);
  void WriteLogFile();
  void Enter(RunState state);
  void NoteEnd(const PhaseEnd& end);
  template <typename Work>
  static PhaseEnd Guarded(Work work);

  // The fetch loop.
  PhaseEnd::Reason FetchLoop(const Phase& phase);
  Step StartStep(const Phase& phase);
  Step CollectStep(const Phase& phase);
  bool StartDue(const Phase& phase) const;

  // What the run logs; each is followed by a pause point.
  void AddLogLine(const std::string& text);
  void UpdateProgress();
  void LogWorkbookLine(const std::string& text);

  // The journal, on the run's thread.
  JournalNotes OpenInJournal();
  template <typename Call>
  void Journal(Call call);  // logs what the call returns; nothing when the run is not open
  JournalNotes EndInJournal(RunEnd how);
  bool ContinuesCardList() const { return setup_.continued && setup_.continued->cardUrls; }

  // Pause points, waits and the stop request.
  void ThrowIfAbandoned() const;
  void PausePoint();
  bool WaitWhileSuspended() EXCLUDES(gateMutex_);
  void LoopSleep(const Phase& phase) EXCLUDES(gateMutex_);
  void WorkerFinished() EXCLUDES(gateMutex_);  // a worker's thread
  bool WokenBefore(SteadyTime until) const REQUIRES(gateMutex_);
  bool StopRequested() const { return stop_.stop_requested(); }

  const RunSetup setup_;
  const std::shared_ptr<RunLog> log_;

  // The run's thread alone touches these.
  std::int32_t ProgressBarPosition = 0;
  std::int32_t ProgressBarMax = 0;
  const int Limit;
  RunInputs inputs_;    // what the front end gave at the start, or the continued run's
  ListingLists lists_;  // PendingUrls, SeenListingUrls, CardUrls, ListingPageCount
  bool AnyCardParsed = false;
  bool journalOpen_ = false;          // the run was started or continued in the journal
  std::vector<int> cardPositions_;    // the card-list position of each card URL queued
  std::size_t cardsCollected_ = 0;    // cards collected so far, in queue order
  EarlierRecords earlierRecords_;     // a continuation's stored records
  std::size_t failedListingPages_ = 0;
  std::size_t failedCards_ = 0;
  bool lostPagesLogged_ = false;
  bool stopped_ = false;
  bool phaseFailed_ = false;
  bool listingComplete_ = false;      // the listing phase was done, every page read
  bool cardListKnown_ = false;        // the card phase's list is set (BetweenPhases)
  bool compared_ = false;             // the comparison has been asked for
  FirstCardsCheck firstCards_;
  bool cardsDoNotParse_ = false;
  int coverageFalls_ = 0;
  SteadyTime nextStart_{};            // no worker starts before it
  std::uint64_t finishesSeen_ = 0;    // of finishes_, when the loop last woke

  // Any thread.
  std::atomic<RunState> state_{RunState::Created};
  std::stop_source stop_;      // the stop request (Terminate)
  std::stop_source runEnded_;  // the run has ended or is abandoned: workers stop at once

  // Written by the front end's thread and the workers' threads, behind gateMutex_.
  mutable Mutex gateMutex_;
  mutable std::condition_variable_any gate_;
  bool suspended_ GUARDED_BY(gateMutex_) = true;  // created suspended
  bool held_ GUARDED_BY(gateMutex_) = false;      // waiting at a pause point
  bool abandoned_ GUARDED_BY(gateMutex_) = false;
  bool started_ GUARDED_BY(gateMutex_) = false;
  bool finished_ GUARDED_BY(gateMutex_) = false;
  std::uint64_t finishes_ GUARDED_BY(gateMutex_) = 0;  // workers that have finished
  RunOutcome outcome_ GUARDED_BY(gateMutex_);  // set as the run finishes

  // Made last, gone first: the pools' workers report to the members above.
  WorkerPool listingWorkers_;
  WorkerPool cardWorkers_;
  std::thread thread_;  // without RunSetup::threads only
};
