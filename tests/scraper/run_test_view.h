// Test stand-ins for the run's window side: a RunView that records every call with its
// inputs and can be told to fail on a chosen call or react to one (pause, stop), and a
// results workbook that records what the run writes and can fail in Open or WriteRow.
//
// Threads: the run calls the view on the test window thread only; the test reads the
// records from its own thread, so every record is guarded by a mutex.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scraper/results_workbook.h"
#include "scraper/run_view.h"

class TestRunView : public RunView {
 public:
  ~TestRunView() override;

  // Set-up, before the run starts.
  std::vector<std::optional<std::string>> selection;
  bool testExport = false;
  // Called on the window thread with each call's record ("AppendLine <text>" with the
  // time stamp cut off, "SetProgressMax 5", ...), before the call takes effect. It may
  // throw: the exception leaves the view call, as a failing window would.
  std::function<void(const std::string& call)> onCall;
  // What the resume timer does when it fires, 20 ms after ArmResumeTimer.
  std::function<void()> onResumeTimer;

  // What the run did.
  std::vector<std::string> Calls() const;
  std::vector<std::string> Texts() const;  // the log lines without their time stamps
  std::vector<std::thread::id> CallThreads() const;
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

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
  void ShowResults(const std::filesystem::path& file) override;

 private:
  void Record(const std::string& call) const;

  mutable std::mutex mutex_;
  mutable std::vector<std::string> calls_;
  mutable std::vector<std::thread::id> threads_;
  std::vector<std::string> lines_;
  int max_ = 0;
  int position_ = 0;
  std::vector<std::jthread> timers_;
};

// The text of a log line after its time stamp (everything after the first ": ").
std::string LineText(const std::string& line);

struct WorkbookRecord {
  std::mutex mutex;
  std::vector<std::string> calls;  // "Open", "WriteRow", "Finish 1"
  std::vector<struct ProducerRecord> rows;
  std::optional<std::string> failOpen;
  int failWriteRowAt = 0;  // 1-based row that throws; 0: none
  std::string finishLog;   // logged through the workbook's log function in Finish
  std::filesystem::path path = "results.xlsx";
};

// A factory of workbooks that record into `record`.
WorkbookFactory RecordingWorkbooks(std::shared_ptr<WorkbookRecord> record);
