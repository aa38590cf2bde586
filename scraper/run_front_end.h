// How a run reports to its front end, and what it reads from it: the front end's log,
// the run's inputs, the start and end of the run (the two halves of SetRunningState),
// progress, the resume timer of the error pause and the results file. The window's front
// end is ViewFrontEnd (view_front_end.h); another front end (a command line) implements
// this interface without any window toolkit.
//
// Threads: the run and its fetch workers call every member on the front end's thread only,
// through the run's hand-off (base/hand_off.h), and wait until it has returned.
// Errors: a member may throw; the run takes that as an error of the step it was in.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/log_memo.h"

struct RunInputs {
  // The listingUrl of each selected category, in list order (nullopt for an item that
  // carries no URL).
  std::vector<std::optional<std::string>> selection;
  bool testExport = false;  // the first 5 cards only
};

class RunFrontEnd : public LogMemo {
 public:
  // AppendLine (from LogMemo) takes complete log lines of the run and its workers.

  // Read once, as the run starts.
  virtual RunInputs ReadInputs() = 0;

  // SetRunningState at the start: a new log, its first line, the run controls locked.
  // `earlierLines`: the log of the interrupted run this one continues (empty for a new
  // run), shown and kept before the first line as they are, so that the log file holds
  // them first.
  virtual void RunStarted(const std::vector<std::string>& earlierLines) = 0;
  // SetRunningState at the end: the end logged, the log kept (the log file), the run
  // controls unlocked. An abandoned run does not end this way.
  virtual void RunEnded() = 0;

  // The progress: `position` of `maximum` (either may lie outside 0..maximum, or be
  // negative; the front end shows them clamped).
  virtual void UpdateProgress(std::int32_t position, std::int32_t maximum) = 0;

  // Arms the resume timer of the error pause: when `interval` has passed the front end
  // resumes the run (the run control's timer handler), unless it was resumed before.
  virtual void StartResumeTimer(std::chrono::milliseconds interval) = 0;

  // Puts the finished results file in front of the user.
  virtual void ShowResults(const std::filesystem::path& file) = 0;
};
