// Test stand-ins for the run's front end: a recorder of what the run tells (its log's
// lines and progress through the log's tap, the resume timer it arms, the results files
// it shows), which can be told to fail on a chosen call or react to one (pause, stop);
// and a results workbook that records what the run writes and can fail in Open or
// WriteRow.
//
// The calls are named as a window would take them: "AppendLine <text>" (the line's text
// after its time stamp), "SetProgressHint <N из M, осталось R>" (the progress as shown),
// "ArmResumeTimer <ms>" and "ShowResults <file>".
//
// Threads: the run calls the recorder on its own thread, its workers' threads and the
// test window thread; the test reads the records from its own thread, so every record is
// guarded by a mutex.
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
#include "scraper/resume_timer.h"
#include "scraper/run_log.h"
#include "scraper/run_setup.h"

class TestRunView : public ResumeTimer {
 public:
  ~TestRunView() override;

  // Set-up, before the run starts: what the run is given as its inputs.
  std::vector<std::optional<std::string>> selection;
  bool testExport = false;
  // Called with each call's record, on the thread of the call, right after it took
  // effect. It may throw: the exception leaves the call, as a failing log would.
  std::function<void(const std::string& call)> onCall;
  // What the resume timer does when it fires, 20 ms after Arm.
  std::function<void()> onResumeTimer;

  // What the run is given.
  RunInputs Inputs() const { return {selection, testExport, {}, {}}; }
  RunLogTap Tap();
  ResultsOpener Opener();
  // Whose lines Texts() gives.
  void Follow(std::shared_ptr<RunLog> log);

  // What the run did.
  std::vector<std::string> Calls() const;
  std::vector<std::string> LogLines() const;  // the followed log's lines
  std::vector<std::string> Texts() const;     // the same without their time stamps
  std::vector<std::thread::id> CallThreads() const;
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  // ResumeTimer
  void Arm(std::chrono::milliseconds interval) override;

 private:
  void Record(const std::string& call);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::thread::id> threads_;
  std::shared_ptr<RunLog> log_;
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
