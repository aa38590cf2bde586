// One program's session, assembled once and used by both front ends: the program's
// folders, its run set-up (the settings' site, trust and pass phrase, the fetch workers,
// the results workbook and how it is shown), the results store and its journal, the
// client key's unlock, the start-up checks, the category file and its messages, the
// interrupted run found at start, and the runs themselves. A front end keeps only what is
// its own: the window its widgets and dialogs; the command line its arguments, its
// progress line and its exit status.
//
// Threads: every member is called on the front end's thread. The runs and the dismissal
// of an interrupted run go on their own threads, which the session owns (ThreadReaper):
// dropping a run never waits for it. Ownership: the session owns the journal (shared with
// the runs), the key's unlock (which keeps the pass phrase that opened the key for the
// later runs) and the threads. Destroying the session, or WaitForThreads, waits until every
// one of them has ended: abandon the runs (and the dismissal) first. Errors: nothing is thrown but
// std::bad_alloc and what the run's factory throws (no thread can be made).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/category_entry.h"
#include "app/category_file.h"
#include "app/key_unlock.h"
#include "app/keyring.h"
#include "app/program_folders.h"
#include "base/hand_off.h"
#include "base/thread_reaper.h"
#include "scraper/resume_timer.h"
#include "scraper/run_journal.h"
#include "scraper/run_log.h"
#include "scraper/run_setup.h"
#include "scraper/scraper.h"
#include "store/results_store.h"

// Something a front end must show the user: a message box's caption and text, or the
// same as a line of the command line. `file`, when set, is the file it is about.
struct SessionNotice {
  enum class Kind { Plain, Warning, Error };
  Kind kind = Kind::Plain;
  std::string caption;  // empty: the application's title
  std::string text;     // lines joined by CR LF
  std::filesystem::path file;
  std::string detail;  // what a line of the command line says instead, when it can say more
};

// The category file as read: its entries, or what to tell the user instead.
struct CategoryList {
  bool loaded = false;
  std::vector<CategoryEntry> entries;
  std::optional<SessionNotice> notice;
};

// What a front end asks a run of.
struct RunRequest {
  RunInputs inputs;                                // a new run's selection and test export
  std::shared_ptr<const InterruptedRun> continued;  // or the claimed run it continues
  PassphrasePrompt* prompt = nullptr;  // where the key's pass phrase may be asked; null: never
  WorkbookFactory workbook;            // null: the session's
  WindowHandOff* handOff = nullptr;    // the front end's thread (see RunSetup)
  ResumeTimer* resumeTimer = nullptr;
};

// A run made, not yet started; or none, with the log literal that says why (": ...").
struct MadeRun {
  std::shared_ptr<TScraper> run;
  std::string refusal;
};

class ProgramSession {
 public:
  // `runs`: the template of every run (ProgramRunSetup and the front end's own showing of
  // the results). Its journal, when it has none, is the program's results store in the
  // data folder, opened at its first use. `keyring` may be null.
  ProgramSession(ProgramFolders folders, RunSetup runs, std::shared_ptr<Keyring> keyring);
  ~ProgramSession();

  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  const ProgramFolders& Folders() const { return folders_; }
  const std::shared_ptr<RunJournal>& Journal() const { return runs_.journal; }

  // The start-up checks of an unpacked archive (the portable way only): the refusal to
  // show before the program ends, or nothing.
  std::optional<SessionNotice> PlaceRefusal() const;
  // categories.txt of the config folder, and what to say when it is missing or unreadable.
  CategoryList ReadCategories() const;
  // Removes what killed instances left in the temp folder.
  void RemoveLeftovers() const;

  // The latest interrupted run no other instance holds, claimed; none when there is none.
  std::optional<InterruptedRun> ClaimInterruptedRun();
  // After a claim that found nothing: why the store could not be looked at (a sentence for
  // the user), or none when there simply is no interrupted run.
  std::optional<std::string> ClaimHindrance();
  // "Нет" for the claimed run: it is ended on a thread of the session's; the log it is
  // closed in is returned at once, for the front end to watch. Once `abandon` is requested
  // (the program is quitting), nothing more is shown or written.
  std::shared_ptr<RunLog> DismissInterruptedRun(std::shared_ptr<const InterruptedRun> run,
                                                std::stop_token abandon);

  // The window's claim at start, which reads only what its question needs: the latest
  // interrupted run's outline, claimed as ClaimInterruptedRun claims it. Its content is
  // read once it is answered: for "Да" by ClaimedRunContent, for "Нет" on the dismissal's
  // thread (DismissClaimedRun, as DismissInterruptedRun). Without a store, none.
  std::optional<ClaimedRunOutline> ClaimInterruptedRunOutline();
  StoreResult<std::shared_ptr<const InterruptedRun>> ClaimedRunContent(std::int64_t claimedRunId);
  std::shared_ptr<RunLog> DismissClaimedRun(std::int64_t claimedRunId, std::stop_token abandon);

  // The program's results store, opened at its first use; null when it cannot be opened
  // (or the journal is not the program's). For the history of runs (app/stored_runs.h).
  ResultsStore* Store();
  // The template of every run: its workbook factory, the opener of the results, the clock.
  const RunSetup& RunTemplate() const { return runs_; }
  // Runs `work` on a thread of the session's own.
  void StartThread(std::function<void()> work) { threads_.Start(std::move(work)); }

  // Unlocks the client key (asking through the request's prompt when it may), then makes
  // the run; a start that may not go ahead makes none and says why.
  MadeRun MakeRun(const RunRequest& request);

  // Waits for every thread of the session (runs and dismissals) to end.
  void WaitForThreads() { threads_.JoinAll(); }

 private:
  // Ends a claimed run on a thread of the session's, its content read there by `load`.
  std::shared_ptr<RunLog> Dismiss(std::function<StoreResult<InterruptedRun>()> load,
                                  std::stop_token abandon);

  const ProgramFolders folders_;
  RunSetup runs_;
  KeyUnlock unlock_;
  ThreadReaper threads_;  // last: its threads use everything above
};
