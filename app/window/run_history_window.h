// The window «История…» opens, captioned "История выгрузок": the runs the results store
// keeps (app/stored_runs.h), one row each, newest first: started, ended, categories (the
// labels of the current category file, app/run_history.h), test export, how it ended,
// cards collected of those found, pages lost and the counts of its changes. A click on a
// column's header sorts by it; the filter box keeps the rows whose categories hold its
// text. Below the table, the selected run's stored log lines, read-only, and a line that
// tells what the last action did.
//
// Actions on the selected run: «Открыть» (also a double click), «Сохранить как…» (a file
// dialog; .xlsx or .csv), «Продолжить» (an interrupted or dismissed run whose card list is
// known: handed to the main window, which starts it as the continuation offered at
// start), «Удалить» (after a question). While a run goes only «Открыть» and «Сохранить
// как…» of an ended run are enabled; while an action of the window's own goes, none is.
//
// Threads: the window thread. The stored runs' work goes on the session's threads and is
// watched through its log, which wakes this window through a queued call; the window must
// outlive the session's threads (the main window, which owns it, waits for them).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include "app/program_session.h"
#include "app/stored_runs.h"

struct RunHistorySetup {
  StoredRuns* runs = nullptr;  // not owned
  std::function<CategoryList()> readCategories;
  // Starts the continuation of a claimed run in the main window.
  std::function<void(std::shared_ptr<const InterruptedRun>)> continueRun;
  // Asks where to save a run's workbook, suggesting `name`; empty: not saved. Null: a
  // file dialog (tests stand in for it).
  std::function<std::filesystem::path(const std::string& name)> chooseFile;
  std::stop_token abandon;  // the program is quitting
};

class RunHistoryWindow : public QWidget {
 public:
  enum Column { Started, Ended, Categories, TestExport, State, Collected, Lost, Changes, kColumns };

  explicit RunHistoryWindow(RunHistorySetup setup, QWidget* parent = nullptr);

  // Reads the rows again, keeping the selected run selected when it is still there.
  void Refresh();
  // A run of the main window starts (true) or has ended (false).
  void SetRunGoing(bool going);

  // The rows as read, newest first, and the one selected.
  const std::vector<HistoryRow>& Rows() const { return rows_; }
  const HistoryRow* Selected() const;
  // Whether an action or the log of the selection is still being worked on.
  bool Busy() const { return static_cast<bool>(action_) || static_cast<bool>(logLines_); }

  void OpenSelected();
  void SaveSelected();
  void ContinueSelected();
  void ForgetSelected();

  QLineEdit* const Filter;
  QTableWidget* const Runs;
  QPushButton* const OpenButton;
  QPushButton* const SaveAsButton;
  QPushButton* const ContinueButton;
  QPushButton* const ForgetButton;
  QPlainTextEdit* const LogView;
  QLabel* const Status;

 private:
  void ShowRows();
  void ApplyFilter();
  void SelectionChanged();
  void UpdateButtons();
  // Watches `log` in `slot`; `done` runs once it has ended.
  void Watch(std::shared_ptr<RunLog>& slot, std::shared_ptr<RunLog> log,
             std::function<void(const RunLogNews&)> done);
  void WatchAction(std::shared_ptr<RunLog> log, bool refresh);

  RunHistorySetup setup_;
  std::vector<HistoryRow> rows_;
  bool runGoing_ = false;
  std::shared_ptr<RunLog> action_;    // Open, SaveAs or Forget under way
  std::shared_ptr<RunLog> logLines_;  // the selection's log being read
};
