// A window side for runs whose tests and benchmarks look only at the selection they hand
// over, the log lines and the files shown: every other view operation just keeps its value.
// The run calls it on the test window thread; the test reads it from its own thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scraper/run_view.h"

class PlainRunView : public RunView {
 public:
  explicit PlainRunView(std::vector<std::optional<std::string>> selection)
      : selection_(std::move(selection)) {}

  std::vector<std::filesystem::path> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  void AppendLine(const std::string& line) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }
  void ClearLog() override {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  std::vector<std::string> LogLines() const override { return Lines(); }
  void SetProgressMax(int maximum) override { max_ = maximum; }
  void SetProgressPosition(int position) override { position_ = position; }
  int ProgressMax() const override { return max_; }
  int ProgressPosition() const override { return position_; }
  void SetProgressHint(const std::string&) override {}
  void SetCategoryListEnabled(bool) override {}
  void SetTestExportEnabled(bool) override {}
  void SetStartEnabled(bool) override {}
  void ArmResumeTimer(int) override {}
  std::vector<std::optional<std::string>> SelectedListingUrls() const override {
    return selection_;
  }
  bool TestExportChecked() const override { return false; }
  void ShowResults(const std::filesystem::path& file) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(file);
  }

 private:
  const std::vector<std::optional<std::string>> selection_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<std::filesystem::path> shown_;
  int max_ = 0;
  int position_ = 0;
};
