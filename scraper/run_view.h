// What a run shows on the window and reads from it: the log memo, the progress bar, the
// run controls, the resume timer and the selection. Every member is called on the window
// thread only, through the run's hand-off; the run thread never calls them directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/log_memo.h"

class RunView : public LogMemo {
 public:
  // Log memo (AppendLine comes from LogMemo).
  virtual void ClearLog() = 0;
  virtual std::vector<std::string> LogLines() const = 0;

  // Progress bar. The run clamps the values itself (maximum at least 0, position within
  // 0..maximum) before it sets them; the view shows them as given and reads them back.
  virtual void SetProgressMax(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  virtual int ProgressMax() const = 0;
  virtual int ProgressPosition() const = 0;
  virtual void SetProgressHint(const std::string& hint) = 0;  // also switches hints on

  // Run controls.
  virtual void SetCategoryListEnabled(bool enabled) = 0;
  virtual void SetTestExportEnabled(bool enabled) = 0;
  virtual void SetStartEnabled(bool enabled) = 0;
  virtual void ArmResumeTimer(int intervalMs) = 0;  // sets the interval, then enables it

  // The run's inputs: the listingUrl of each selected category, in index order (nullopt
  // for an item that carries no URL), and whether the test-export box is ticked.
  virtual std::vector<std::optional<std::string>> SelectedListingUrls() const = 0;
  virtual bool TestExportChecked() const = 0;

  // Logs the finished results file's path and puts the file in front of the user (the
  // desktop's default application); when that fails, logs so with the path as well.
  // Every line it logs is in the log memo when it returns.
  virtual void ShowResults(const std::filesystem::path& file) = 0;
};
