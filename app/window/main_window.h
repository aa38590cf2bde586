// The main window TMainForm: the category list, the start, pause and stop buttons, the
// test-export check box and the one that skips the cards known, the settings and history
// buttons, the log memo, the progress bar and the resume timer, placed by the designed
// layout and kept anchored on resize. Its button clicks and timer ticks go to its
// RunControl; it is the run control's view and the runs' resume timer; it shows the log of
// the current run (or of an interrupted run being closed) by watching it. It reloads the
// category list when categories.txt changes while no run goes (once the run has ended
// otherwise), keeping the selection by label; it opens in the place the settings file
// remembers and writes its place there when it closes.
//
// Threads: every member runs on the window thread, the thread that created the window.
// A run's log wakes the window through a queued call and is read then; the one step a run
// takes on the window thread (its error pause) comes through HandOff(), a queue the window
// empties from its own event loop. The window never waits for a run while it is open.
//
// Pace: a watched log wakes the window at once for a new state or results file, and for
// lines or progress once after each show: those are read and shown together
// kDisplayInterval after the first of them came, so the window wakes and paints a few
// times a second however fast they come. A click, the window's own line and a new state
// read what the log has at once (LogLines() and the progress read back have what was read).
//
// History and notices: «История…» opens the history of runs (run_history_window.h), whose
// «Продолжить» starts its continuation here; when a run that took longer than
// MainFormSetup::longRun ends or enters its error pause while the window is not the
// active one, the desktop is told (app/run_notice.h, desktop_notifier.h), and that
// notice's default action opens the results (or brings the window up).
//
// Ownership: the window owns its controls, its hand-off queue and its run control, and so
// a share of the current run; the session, which makes the runs and owns their threads,
// is not owned and outlives the window. Closing the window abandons a run still going
// (it ends within about 2 s, writes no log file and stays interrupted in the journal);
// destroying the window waits until the session's threads have ended.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <QCheckBox>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/program_session.h"
#include "app/run_control.h"
#include "app/run_notice.h"
#include "app/stored_runs.h"
#include "app/window/category_list_box.h"
#include "app/window/desktop_notifier.h"
#include "app/window/run_history_window.h"
#include "app/window/run_log_memo.h"
#include "app/window/run_progress_bar.h"
#include "base/hand_off_queue.h"
#include "scraper/resume_timer.h"
#include "scraper/run_log.h"

// "Парсер производителей с сайта " and the catalog display name: the application title
// and the window's caption.
std::string ApplicationTitle(std::string_view displayName);

struct MainFormSetup {
  std::string displayName;           // completes the caption; empty: the session's settings'

  ProgramSession* session = nullptr;  // not owned; outlives the window
  // Reads the category file; null: the session's (tests may stand in for it).
  std::function<CategoryList()> readCategories;
  // How long a run must have taken for its end to be told on the desktop.
  std::chrono::milliseconds longRun = RunNoticeWatch::kLongRun;
  // Where the history saves a run (null: a file dialog; see RunHistorySetup).
  std::function<std::filesystem::path(const std::string& name)> chooseFile = nullptr;
};

class TMainForm : public QWidget, public RunControlView, public ResumeTimer {
 public:
  static constexpr int kClientWidth = 874;
  static constexpr int kClientHeight = 488;
  static constexpr std::chrono::milliseconds kDisplayInterval{250};
  // How long the category file must stay unchanged before it is read again.
  static constexpr std::chrono::milliseconds kReloadDelay{200};

  explicit TMainForm(MainFormSetup setup);
  ~TMainForm() override;

  // The first-show handler, called once before the window is first shown. For the
  // portable way it runs the start-up checks on the executable's directory: on a refusal
  // it shows the check's message box and returns false (the program then ends without
  // showing the window). Otherwise it tells what is wrong with the settings file, asks for
  // the site in the settings dialog when none is set, loads the category list and watches
  // its file, and returns true; false when the window was closed while it asked. An error
  // escaping the load is shown in a message box, and the window still opens (true).
  bool FormShow();
  // Fills the category list from categories.txt in the config folder; a missing or
  // unreadable file is reported in a message box (a missing one names the folder where it
  // belongs, for an installed program, and offers to open it) and leaves the list as it
  // was.
  void LoadCatsList();
  // Reads categories.txt again, without a message: a changed list is shown with the
  // selection kept by label, a missing file empties the list, an unreadable one leaves it.
  // While a run goes, that waits for the run's end.
  void ReloadCatsList();
  // The "Настройки" dialog (settings_dialog.h), modal; with `firstStart` its sentence says
  // why it is shown. Saved settings give the caption its display name at once and the
  // runs to come the rest.
  void OpenSettings(bool firstStart);
  // Shows the window in the place the settings file remembers, when that is on a screen,
  // else where the system puts it.
  void ShowInItsPlace();
  // After FormShow, once the window is shown: claims the session's interrupted run, if
  // there is one, and asks whether to continue it (caption "Внимание!", "Да" the
  // default). "Да" starts its continuation as the current run; "Нет" (also closing the
  // box) ends it on the session's thread and shows its log, leaving the window idle.
  // When the window is closed meanwhile (the program is quitting), neither: the run stays
  // interrupted. The question names the run's categories; while its continuation goes, the
  // list and the check box show its selection and test export, and the user's own come
  // back once it has ended.
  void OfferInterruptedRun();

  // Button clicks and the timer tick, as the controls deliver them. The line a click
  // writes into the run's log is in the memo when the handler returns.
  void StartButtonClick() { runControl_->StartButtonClick(); }
  void PauseButtonClick();
  void StopButtonClick();
  void ResumeTimerTimer();
  // «История…»: the history window, made at the first click and shown.
  void HistoryButtonClick();
  // The history window once it is made; null before.
  RunHistoryWindow* History() const { return history_; }

  WindowHandOff& HandOff() { return handOff_; }
  // Whether kept log lines or progress values wait to be shown (tests wait for it).
  bool DisplayPending() const { return displayTimer_.isActive(); }
  const std::shared_ptr<RunHandle>& CurrentRun() const { return runControl_->CurrentRun(); }
  // The log the memo shows, when it shows one, and whether it has ended with every line
  // it holds taken into the memo.
  const std::shared_ptr<RunLog>& ShownLog() const { return shownLog_; }
  bool ShownLogEnded() const { return shownLog_ && shownState_ == RunState::Ended; }

  // The memo: a line of the window's own (not of a run), and every line, waiting or shown.
  void AppendLine(const std::string& line);
  std::vector<std::string> LogLines() const;
  // The progress as the bar holds it (clamped, as shown).
  int ProgressMax() const;
  int ProgressPosition() const;

  // Shows `log` from its first line on, in place of what the memo held, and follows it;
  // `runControlsLocked`: the category list, the check boxes and the start button stay
  // disabled until the log ends.
  void ShowLog(std::shared_ptr<RunLog> log, bool runControlsLocked);

  // RunControlView
  bool AnyCategorySelected() const override;
  void ShowNoSelectionMessage() override;
  void DisableResumeTimer() override;
  void SetProgressPosition(int position) override;

  // ResumeTimer: the run's error pause arms ResumeTimer.
  void Arm(std::chrono::milliseconds interval) override;

  // The controls, by their component names.
  RunProgressBar* const ProgressBar;
  RunLogMemo* const LogsMemo;
  QLabel* const Label2;
  QPushButton* const StartButton;
  QPushButton* const StopButton;
  QPushButton* const PauseButton;
  QTimer* const ResumeTimer;
  QCheckBox* const CheckBox1;
  QCheckBox* const SkipKnownBox;  // «Только новые карточки», off whenever the window opens
  QLabel* const Label1;
  CategoryListBox* const CatsListBox;
  QPushButton* const SettingsButton;
  QPushButton* const HistoryButton;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetUpControls();
  void SetUpTabOrder();
  void ConnectHandlers();
  void PlaceControls();
  void AbandonRun();
  void ShowLoadError(const std::exception_ptr& error);
  void ShowNotice(const SessionNotice& notice);
  void OpenFolder(const std::filesystem::path& folder);
  void WatchCategoryFile();
  bool RunGoing() const;
  void ShowRunsChoice(const InterruptedRun& run);
  void RestoreUsersChoice();
  std::string DisplayName() const;
  std::shared_ptr<RunHandle> MakeRun(std::shared_ptr<const InterruptedRun> continued);
  void ShowNews(const std::shared_ptr<RunLog>& log);
  void TakeNews(const std::shared_ptr<RunLog>& log, RunLog::WakeOn next);
  void SetRunControlsEnabled(bool enabled);
  void ShowSoon();
  void ShowRunChanges();
  void ContinueClaimedRun(StoreResult<std::shared_ptr<const InterruptedRun>> claimed);
  void ActOnNotice(const std::optional<std::filesystem::path>& results);

  MainFormSetup setup_;
  std::stop_source closing_;  // the window was closed: what it waits for ends at once
  HandOffQueue handOff_;
  QTimer displayTimer_;  // shows the kept lines and progress once it has run out
  std::unique_ptr<RunControl> runControl_;
  std::shared_ptr<RunLog> shownLog_;
  std::size_t shownLines_ = 0;    // lines of shownLog_ taken into the memo
  std::optional<RunProgress> shownProgress_;  // the last progress taken from shownLog_
  RunState shownState_ = RunState::Created;  // the last state taken from shownLog_
  bool locksRunControls_ = false;  // shownLog_ is a run's: its end unlocks them
  bool historyHasRun_ = false;     // the history has been shown shownLog_'s run
  RunNoticeWatch notices_;
  DesktopNotifier* const notifier_;
  std::unique_ptr<StoredRuns> storedRuns_;  // with history_, at the first click
  RunHistoryWindow* history_ = nullptr;     // a child window of this one
  QFileSystemWatcher categoryWatcher_;
  QTimer reloadTimer_;        // reads the category file once it has run out
  bool reloadPending_ = false;  // the file changed while a run went
  // The user's own selection and ticks while a continued run shows its own.
  struct Choice {
    std::vector<bool> rows;
    bool testExport = true;
    bool skipKnown = false;
  };
  std::optional<Choice> usersChoice_;
};
