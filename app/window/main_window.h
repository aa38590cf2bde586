// The main window TMainForm: the category list, the start, pause and stop buttons, the
// test-export check box, the log memo, the progress bar and the resume timer, placed by
// the designed layout and kept anchored on resize. It is the run's view (RunView) and
// the run control's view (RunControlView); its button clicks and timer ticks go to its
// RunControl.
//
// Threads: every member runs on the window thread, the thread that created the window.
// Runs reach the window only through HandOff(), a queue that the window empties from its
// own event loop.
//
// Pace: the log lines and progress values a run hands over are kept at once (LogLines()
// and the progress read back have them), and shown together once kDisplayInterval after
// the first of them, so the window paints a few times a second however fast they come.
//
// Ownership: the window owns its controls, its hand-off queue and its run control, and so
// the current run. Closing the window abandons a run still going (its thread ends within
// about 2 s and writes no log file, and the run stays interrupted in the journal);
// destroying the window waits for that run's thread.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/category_file.h"
#include "app/program_folders.h"
#include "app/run_control.h"
#include "app/window/category_list_box.h"
#include "app/window/desktop_opener.h"
#include "app/window/run_log_memo.h"
#include "app/window/run_progress_bar.h"
#include "base/hand_off_queue.h"
#include "scraper/run_journal.h"
#include "scraper/run_view.h"

// Makes a new run, not started, that shows itself on `view` through `handOff`: the
// continuation of `continued` (claimed from the window's journal), or a new run for null.
using RunMaker = std::function<std::shared_ptr<RunHandle>(
    RunView& view, WindowHandOff& handOff, std::shared_ptr<const InterruptedRun> continued)>;
// Ends the interrupted run the user chose not to continue, showing it on `view`
// (DismissInterruptedRun of app/interrupted_run.h, with the program's workbook and log
// folder).
using RunDismisser = std::function<void(RunView& view, const InterruptedRun& run)>;
// Reads the category file of a directory (ReadCategoryFile; tests may stand in for it).
using CategoryReader = std::function<CategoryFileReading(const std::filesystem::path& directory)>;
// "Парсер производителей с сайта " and the catalog display name: the application title
// and the window's caption.
std::string ApplicationTitle(std::string_view displayName);

struct MainFormSetup {
  std::string displayName;                    // completes the caption
  ProgramFolders folders;  // where categories.txt is read; which start-up checks apply
  RunMaker makeRun;
  CategoryReader readCategories = ReadCategoryFile;
  // The desktop's opener for the results file, and how long the window waits for it to
  // end: one still running then counts as having opened the file.
  std::string resultsOpener = "xdg-open";
  std::chrono::milliseconds openerWait{5000};
  // The journal the runs report to (the same one makeRun gives them): the run control's
  // lines go to it, and OfferInterruptedRun asks it for an interrupted run. Null: none.
  std::shared_ptr<RunJournal> journal;
  RunDismisser dismissRun;
};

class TMainForm : public QWidget, public RunView, public RunControlView {
 public:
  static constexpr int kClientWidth = 874;
  static constexpr int kClientHeight = 488;
  static constexpr std::chrono::milliseconds kDisplayInterval{250};

  explicit TMainForm(MainFormSetup setup);
  ~TMainForm() override;

  // The first-show handler, called once before the window is first shown. For the
  // portable way it runs the start-up checks on the executable's directory: on a refusal
  // it shows the check's message box and returns false (the program then ends without
  // showing the window). Otherwise it loads the category list and returns true. An error
  // escaping the load is shown in a message box, and the window still opens (true).
  bool FormShow();
  // Fills the category list from categories.txt in the config folder; a missing or
  // unreadable file is reported in a message box (a missing one names the folder where it
  // belongs, for an installed program) and leaves the list as it was.
  void LoadCatsList();
  // After FormShow, once the window is shown: claims the journal's interrupted run, if
  // there is one, and asks whether to continue it (caption "Внимание!", "Да" the
  // default). "Да" starts its continuation as the current run; "Нет" (also closing the
  // box) ends it (dismissRun) and leaves the window idle. When the window is closed
  // meanwhile (the program is quitting), neither: the run stays interrupted.
  void OfferInterruptedRun();

  // Button clicks and the timer tick, as the controls deliver them.
  void StartButtonClick() { runControl_->StartButtonClick(); }
  void PauseButtonClick() { runControl_->PauseButtonClick(); }
  void StopButtonClick() { runControl_->StopButtonClick(); }
  void ResumeTimerTimer() { runControl_->ResumeTimerTimer(); }

  WindowHandOff& HandOff() { return handOff_; }
  // Whether kept log lines or progress values wait to be shown (tests wait for it).
  bool DisplayPending() const { return displayTimer_.isActive(); }
  const std::shared_ptr<RunHandle>& CurrentRun() const { return runControl_->CurrentRun(); }

  // RunView
  void AppendLine(const std::string& line) override;
  void ClearLog() override;
  std::vector<std::string> LogLines() const override;
  void SetProgressMax(int maximum) override;
  void SetProgressPosition(int position) override;
  int ProgressMax() const override;
  int ProgressPosition() const override;
  void SetProgressHint(const std::string& hint) override;
  void SetCategoryListEnabled(bool enabled) override;
  void SetTestExportEnabled(bool enabled) override;
  void SetStartEnabled(bool enabled) override;
  void ArmResumeTimer(int intervalMs) override;
  std::vector<std::optional<std::string>> SelectedListingUrls() const override;
  bool TestExportChecked() const override;
  // Logs where the file is, then opens it with the desktop's opener and waits for the
  // opener (at most setup.openerWait, handling the window's events meanwhile); when it
  // fails, logs so with the path. So both lines come before the run's end line.
  void ShowResults(const std::filesystem::path& file) override;

  // RunControlView (SetProgressPosition is shared with RunView)
  bool AnyCategorySelected() const override;
  void ShowNoSelectionMessage() override;
  void AppendLogLine(const std::string& line) override { AppendLine(line); }
  void DisableResumeTimer() override;

  // The controls, by their component names.
  RunProgressBar* const ProgressBar;
  RunLogMemo* const LogsMemo;
  QLabel* const Label2;
  QPushButton* const StartButton;
  QPushButton* const StopButton;
  QPushButton* const PauseButton;
  QTimer* const ResumeTimer;
  QCheckBox* const CheckBox1;
  QLabel* const Label1;
  CategoryListBox* const CatsListBox;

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
  bool OpenResults(const std::filesystem::path& file);
  void ShowSoon();
  void ShowRunChanges();

  MainFormSetup setup_;
  DesktopOpener opener_;
  bool closing_ = false;  // the window was closed: waits end at once
  HandOffQueue handOff_;
  QTimer displayTimer_;  // shows the kept lines and progress once it has run out
  std::unique_ptr<RunControl> runControl_;
};
