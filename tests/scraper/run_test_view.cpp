/*
 * Test doubles that turn a run's output into data a test can compare. The tap, the opener and the
 * timer each write a text entry through Record, which keeps the call and its thread in step under
 * one mutex. Texts come by another path: they are read from the followed RunLog, so they are empty
 * until Follow has supplied one. The workbook half writes to a shared record instead of a file,
 * and throws where that record asks it to.
 */
#include "tests/scraper/run_test_view.h"

#include <chrono>
#include <condition_variable>
#include <stdexcept>

#include "scraper/producer_record.h"
#include "scraper/progress_display.h"

// Clearing joins the timer threads while the members their callbacks may use still exist. The
// mutex is not held, since a callback that records needs it.
TestRunView::~TestRunView() { timers_.clear(); }

void TestRunView::Record(const std::string& call) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    threads_.push_back(std::this_thread::get_id());
    hook = onCall;
  }
  // Called on the copy after the lock is released, so a hook may itself call Calls() or Record
  // without deadlock.
  if (hook) hook(call);
}

RunLogTap TestRunView::Tap() {
  return [this](const RunLogEvent& event) {
    if (event.kind == RunLogEvent::Kind::Line) {
      Record("AppendLine " + event.text);
    } else {
      Record("SetProgressHint " + ShowProgress(event.progress).hint);
    }
  };
}

ResultsOpener TestRunView::Opener() {
  return [this](const std::filesystem::path& file, std::stop_token) {
    Record("ShowResults " + file.string());
    return true;
  };
}

void TestRunView::Follow(std::shared_ptr<RunLog> log) {
  std::lock_guard lock(mutex_);
  log_ = std::move(log);
}

std::vector<std::string> TestRunView::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> TestRunView::LogLines() const {
  std::shared_ptr<RunLog> log;
  {
    std::lock_guard lock(mutex_);
    log = log_;
  }
  return log ? log->Lines() : std::vector<std::string>{};
}

std::vector<std::string> TestRunView::Texts() const {
  std::vector<std::string> texts;
  for (const std::string& line : LogLines()) texts.push_back(LineText(line));
  return texts;
}

std::vector<std::thread::id> TestRunView::CallThreads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

// The prefix is cut off: "ShowResults results.xlsx" is returned as "results.xlsx" for "ShowResults
// ".
std::vector<std::string> TestRunView::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : Calls()) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call.substr(prefix.size()));
  }
  return found;
}

void TestRunView::Arm(std::chrono::milliseconds interval) {
  Record("ArmResumeTimer " + std::to_string(interval.count()));
  std::function<void()> fire = onResumeTimer;
  if (!fire) return;
  std::lock_guard lock(mutex_);
  // The requested interval is only recorded; the wait is 20 ms whatever it was. The predicate
  // stays false, so timeout and stop both return false and the stop token must tell them apart.
  timers_.emplace_back([fire](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock wait(m);
    if (!cv.wait_for(wait, stop, std::chrono::milliseconds(20), [] { return false; }) &&
        !stop.stop_requested()) {
      fire();
    }
  });
}

// Cuts at the first colon followed by a space, so "10:20:30: a: b" gives "a: b".
std::string LineText(const std::string& line) {
  const std::size_t cut = line.find(": ");
  return cut == std::string::npos ? "<no time stamp> " + line : line.substr(cut + 2);
}

namespace {

class RecordingWorkbook : public ResultsWorkbook {
 public:
  RecordingWorkbook(std::shared_ptr<WorkbookRecord> record, WorkbookLog log)
      : record_(std::move(record)), log_(std::move(log)) {}

  void Open() override {
    std::lock_guard lock(record_->mutex);
    record_->calls.push_back("Open");
    if (record_->failOpen) throw std::runtime_error(*record_->failOpen);
  }

  void WriteRow(const ProducerRecord& row) override {
    std::lock_guard lock(record_->mutex);
    record_->calls.push_back("WriteRow");
    // Counts from 1: with 3, two rows are stored and the third call throws, recorded in calls but
    // not in rows.
    if (static_cast<int>(record_->rows.size()) + 1 == record_->failWriteRowAt) {
      throw std::runtime_error("row " + std::to_string(record_->failWriteRowAt) + " refused");
    }
    record_->rows.push_back(row);
  }

  void WriteChanges(const ChangeReport&) override {
    std::lock_guard lock(record_->mutex);
    record_->calls.push_back("WriteChanges");
  }

  std::filesystem::path Finish(bool anyCardParsed) override {
    std::string logText;
    std::filesystem::path path;
    {
      std::lock_guard lock(record_->mutex);
      record_->calls.push_back("Finish " + std::to_string(anyCardParsed));
      logText = record_->finishLog;
      if (anyCardParsed) path = record_->path;
    }
    // Logged outside the lock, so the log callback may read the record.
    if (!logText.empty()) log_(logText);
    return path;
  }

 private:
  std::shared_ptr<WorkbookRecord> record_;
  WorkbookLog log_;
};

}  // namespace

WorkbookFactory RecordingWorkbooks(std::shared_ptr<WorkbookRecord> record) {
  return [record](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
    return std::make_unique<RecordingWorkbook>(record, std::move(log));
  };
}
