#include "tests/scraper/run_test_view.h"

#include <chrono>
#include <condition_variable>
#include <stdexcept>

#include "scraper/producer_record.h"

TestRunView::~TestRunView() { timers_.clear(); }

void TestRunView::Record(const std::string& call) const {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    threads_.push_back(std::this_thread::get_id());
    hook = onCall;
  }
  if (hook) hook(call);
}

std::vector<std::string> TestRunView::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> TestRunView::Texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const std::string& line : lines_) texts.push_back(LineText(line));
  return texts;
}

std::vector<std::thread::id> TestRunView::CallThreads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

std::vector<std::string> TestRunView::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : Calls()) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call.substr(prefix.size()));
  }
  return found;
}

void TestRunView::AppendLine(const std::string& line) {
  Record("AppendLine " + LineText(line));
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

void TestRunView::ClearLog() {
  Record("ClearLog");
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::vector<std::string> TestRunView::LogLines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void TestRunView::SetProgressMax(int maximum) {
  Record("SetProgressMax " + std::to_string(maximum));
  std::lock_guard lock(mutex_);
  max_ = maximum;
}

void TestRunView::SetProgressPosition(int position) {
  Record("SetProgressPosition " + std::to_string(position));
  std::lock_guard lock(mutex_);
  position_ = position;
}

int TestRunView::ProgressMax() const {
  std::lock_guard lock(mutex_);
  return max_;
}

int TestRunView::ProgressPosition() const {
  std::lock_guard lock(mutex_);
  return position_;
}

void TestRunView::SetProgressHint(const std::string& hint) { Record("SetProgressHint " + hint); }
void TestRunView::SetCategoryListEnabled(bool enabled) {
  Record("SetCategoryListEnabled " + std::to_string(enabled));
}
void TestRunView::SetTestExportEnabled(bool enabled) {
  Record("SetTestExportEnabled " + std::to_string(enabled));
}
void TestRunView::SetStartEnabled(bool enabled) { Record("SetStartEnabled " + std::to_string(enabled)); }

void TestRunView::ArmResumeTimer(int intervalMs) {
  Record("ArmResumeTimer " + std::to_string(intervalMs));
  std::function<void()> fire = onResumeTimer;
  if (!fire) return;
  timers_.emplace_back([fire](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, stop, std::chrono::milliseconds(20), [] { return false; }) &&
        !stop.stop_requested()) {
      fire();
    }
  });
}

std::vector<std::optional<std::string>> TestRunView::SelectedListingUrls() const {
  Record("SelectedListingUrls");
  return selection;
}

bool TestRunView::TestExportChecked() const {
  Record("TestExportChecked");
  return testExport;
}

void TestRunView::ShowResults(const std::filesystem::path& file) { Record("ShowResults " + file.string()); }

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
