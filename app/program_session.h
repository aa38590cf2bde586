// One program's session, assembled once and used by both front ends: the program's
// folders, its settings (settings.ini under the environment, settings.h) and the run
// set-up made from them (the site, trust and pass phrase, the fetch workers, the results
// workbook in the results folder and how it is shown), the results store and its journal,
// the client key's unlock, the start-up checks, the category file and its messages, the
// interrupted run found at start, the check of the connection, and the runs themselves. A
// front end keeps only what is its own: the window its widgets and dialogs; the command
// line its arguments, its progress line and its exit status.
//
// Threads: every member is called on the front end's thread. The runs, the dismissal of
// an interrupted run, the connection check and the opening of a folder go on their own
// threads, which the session owns (ThreadReaper): dropping a run never waits for it.
// Ownership: the session owns the journal (shared with the runs), the key's unlock (which
// keeps the pass phrase that opened the key for the later runs) and the threads.
// Destroying the session, or WaitForThreads, waits until every one of them has ended:
// abandon the runs (and the dismissal, and the check) first. Errors: nothing is thrown but
// std::bad_alloc and what the run's factory throws (no thread can be made).
#pragma once

#include <chrono>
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
#include "app/connection_check.h"
#include "app/key_unlock.h"
#include "app/keyring.h"
#include "app/program_folders.h"
#include "app/settings.h"
#include "app/settings_file.h"
#include "base/hand_off.h"
#include "base/thread_reaper.h"
#include "scraper/resume_timer.h"
#include "scraper/run_journal.h"
#include "scraper/run_log.h"
#include "scraper/run_setup.h"
#include "scraper/scraper.h"
#include "store/results_store.h"

// Something a front end must show the user: a message box's caption and text, or the
// same as a line of the command line. `file`, when set, is the file it is about; `folder`,
// when set, the folder the user may open to mend it.
struct SessionNotice {
  enum class Kind { Plain, Warning, Error };
  Kind kind = Kind::Plain;
  std::string caption;  // empty: the application's title
  std::string text;     // lines joined by CR LF
  std::filesystem::path file;
  std::string detail;  // what a line of the command line says instead, when it can say more
  std::filesystem::path folder;
};

// The category file as read: its entries, or what to tell the user instead.
struct CategoryList {
  bool loaded = false;
  bool missing = false;  // no file there (the notice offers the folder it belongs in)
  std::vector<CategoryEntry> entries;
  std::optional<SessionNotice> notice;
};

// What a front end asks a run of.
struct RunRequest {
  RunInputs inputs;  // a new run's selection and test export
  // The label of each item of inputs.selection, for the line that refuses a category of
  // another site; may be shorter (the URL then names the item).
  std::vector<std::string> labels;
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

// How the program's own session is set up beside its folders.
struct SessionSetup {
  EnvironmentSettings environment;  // what the program was started with
  // The front end's own parts of every run, put onto the run set-up that the settings
  // give (the showing of the results, the timings, the clock, kept connections).
  std::function<void(RunSetup&)> frontEnd;
  EnvironmentLookup variables = SystemEnvironment;  // the home and documents folders
  std::chrono::milliseconds connectionCheckTime = kConnectionCheckTime;
  ResultsOpener openFolder;  // how a folder is opened for the user; null: never
};

class ProgramSession {
 public:
  // The program's session: its settings from settings.ini of the config folder (when it is
  // there) under `setup.environment`, its run set-up from them (ProgramRunSetup) with the
  // front end's parts. The journal is the program's results store in the data folder,
  // opened at its first use. `keyring` may be null.
  ProgramSession(ProgramFolders folders, SessionSetup setup, std::shared_ptr<Keyring> keyring);
  // A session on a fixed run set-up (`runs` as given, whatever the settings file says),
  // for tests and benchmarks; its journal, when it has none, is the program's store.
  ProgramSession(ProgramFolders folders, RunSetup runs, std::shared_ptr<Keyring> keyring);
  ~ProgramSession();

  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  const ProgramFolders& Folders() const { return folders_; }

  // The settings: as they count, as the file gives them, and what the environment fixes.
  const Settings& CurrentSettings() const { return settings_; }
  const SettingsValues& FileSettings() const { return fileValues_; }
  const EnvironmentSettings& Environment() const { return environment_; }
  // What was wrong with the settings file when the session read it, or nothing.
  std::optional<SessionNotice> SettingsNotice() const;
  // No site is set: the window asks for one first; a run is refused.
  bool NeedsSite() const { return settings_.baseUrl.empty(); }
  // Where the window's workbooks go: the settings' folder, else the way's own.
  std::filesystem::path ResultsFolder() const;
  // Writes what `change` changes into the settings file and, once written, takes it up for
  // the runs to come (call while no run goes). Nothing, or why it was not written.
  std::optional<std::string> SaveSettings(const std::function<void(SettingsValues&)>& change);

  // The start-up checks of an unpacked archive (the portable way only): the refusal to
  // show before the program ends, or nothing.
  std::optional<SessionNotice> PlaceRefusal() const;
  // categories.txt of the config folder, and what to say when it is missing or unreadable.
  CategoryList ReadCategories() const;
  // Removes what killed instances left in the temp folder.
  void RemoveLeftovers() const;
  // Moves the finished workbooks that earlier versions left in private folders of the temp
  // folder into the results folder, and removes those folders; a line for the user when
  // it moved any (or could not).
  std::vector<std::string> GatherEarlierResults() const;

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

  // Checks the site as `values` (the settings dialog's, not saved yet) would reach it: the
  // key is unlocked first, on this thread (asking `prompt` when it may; null: never), then
  // one GET goes on a thread of the session's, and `answer` is called on that thread; for a
  // key that does not open, at once on this one. Once `abandon` is requested, a GET under
  // way ends within about a second and `answer` gets Abandoned.
  void CheckConnection(const SettingsValues& values, PassphrasePrompt* prompt,
                       std::stop_token abandon, std::function<void(ConnectionAnswer)> answer);

  // Opens `folder` for the user on a thread of the session's; `done` gets whether that
  // worked, on that thread.
  void OpenFolder(const std::filesystem::path& folder, std::function<void(bool)> done);

  // Checks the request's categories against the site and unlocks the client key (asking
  // through the request's prompt when it may), then makes the run; a start that may not go
  // ahead makes none and says why.
  MadeRun MakeRun(const RunRequest& request);

  // Waits for every thread of the session (runs and dismissals) to end.
  void WaitForThreads() { threads_.JoinAll(); }

 private:
  // Ends a claimed run on a thread of the session's, its content read there by `load`.
  std::shared_ptr<RunLog> Dismiss(std::function<StoreResult<InterruptedRun>()> load,
                                  std::stop_token abandon);
  ProgramSession(ProgramFolders folders, SessionSetup setup, std::shared_ptr<Keyring> keyring,
                 std::optional<RunSetup> fixed);
  Settings SettingsFrom(const SettingsValues& values) const;
  RunSetup RunSetupFor() const;  // from settings_
  void TakeUp(const SettingsValues& values);
  std::optional<std::string> SiteRefusal(const RunRequest& request) const;

  const ProgramFolders folders_;
  const EnvironmentSettings environment_;
  EnvironmentLookup variables_ = SystemEnvironment;
  std::function<void(RunSetup&)> frontEnd_;  // null: runs_ is fixed
  std::chrono::milliseconds connectionCheckTime_ = kConnectionCheckTime;
  ResultsOpener openFolder_;
  SettingsFileReading fileReading_;
  SettingsValues fileValues_;
  Settings settings_;
  std::shared_ptr<Keyring> keyring_;
  RunSetup runs_;
  KeyUnlock unlock_;
  ThreadReaper threads_;  // last: its threads use everything above
};
