// The word a front end puts on the desktop when a long run ends or enters its error
// pause, taken from the run's log as the front end watches it (its state, results file
// and lines), not from the run itself.
//
// A run is long when more than `longRun` passed from the moment its log began to be shown
// to the moment it ended (done, stopped or failed) or entered an error pause. Each end
// and each entry into an error pause gives one notice; a short run gives none.
//   summary  «Выгрузка завершена», «Выгрузка остановлена», «Выгрузка завершена с
//            ошибкой» (an error paused it), «Ошибка, выгрузка на паузе»
//   body     "Найдено производителей: N, собрано: M\nНе загружено страниц: K", after the
//            error's text for the pause. N is the last count the listing logged, M the
//            cards collected since then, K the pages of this run that failed for good.
//   results  the run's results file, when it has one
// The run's own lines begin with its last start line: a continuation's earlier lines
// count for N and M only.
//
// Threads: one thread at a time (the front end's). No errors.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "scraper/run_log.h"

struct RunNotice {
  std::string summary;
  std::string body;
  std::optional<std::filesystem::path> results;
};

class RunNoticeWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLongRun{30000};

  explicit RunNoticeWatch(std::chrono::milliseconds longRun = kLongRun) : longRun_(longRun) {}

  // A run's log begins to be shown (from its first line) at `now`.
  void Begin(Clock::time_point now);
  // Forget the run: no notice until the next Begin (the log shown is not a run's).
  void End();
  // What the shown log brought since the last call (RunLog::News), seen at `now`.
  std::optional<RunNotice> Take(const RunLogNews& news, Clock::time_point now);

 private:
  void Read(const std::string& line);
  std::string Body() const;

  std::chrono::milliseconds longRun_;
  bool watching_ = false;
  Clock::time_point begun_;
  RunState state_ = RunState::Created;
  std::size_t found_ = 0;
  std::size_t collected_ = 0;
  std::size_t lost_ = 0;
  bool stopped_ = false;
  bool failed_ = false;
  std::string error_;  // the last error pause's text
  std::size_t errors_ = 0;  // error lines so far
  bool pauseDue_ = false;   // an error pause began and is not told yet
  std::size_t errorsBeforePause_ = 0;
};
