// The story of one run, owned by the core: its log lines in order, each stamped once when
// it is added, its progress, its state and its results file. The run, its fetch workers
// and the run control's handlers add to it from any thread; the log file is written from
// it; front ends watch it.
//
// The journal: from FeedJournal on, every line goes to the journal's LogLine on the adding
// thread, in log order, beginning with the lines added before (not the earlier lines of
// a continued run: they are stored already). So whatever the run commits after a line is
// committed with that line and every line before it.
//
// Watching: one watcher at a time gives a wake function. The log calls it on the adding
// thread, outside its lock, when something new has come (a line, progress, a state, a
// results file) and the watcher has read everything before (News): so wakes are
// coalesced, one at a time, and the log never waits for the watcher. A watcher that reads
// lines and progress on its own schedule asks to be woken next for a new state or results
// file only. The wake function must not block; it posts to the watcher's own thread, which
// then reads the news.
//
// Tests: a tap sees every line and every progress value on the adding thread, right after
// it was added; what it throws leaves Add or SetProgress (the run takes that as a failure
// of the step it was in). Otherwise nothing here throws but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_memo.h"
#include "base/thread_safety.h"
#include "scraper/run_clock.h"
#include "scraper/run_journal.h"
#include "scraper/run_state.h"

// The progress as the run reports it: either value may lie outside 0..maximum, or be
// negative; a front end shows them clamped (ShownProgress, progress_display.h).
struct RunProgress {
  std::int32_t position = 0;
  std::int32_t maximum = 0;
  bool operator==(const RunProgress&) const = default;
};

// What a watcher reads: the lines from the position it asked for, and the latest of the rest.
struct RunLogNews {
  std::size_t firstLine = 0;  // the index of lines[0] in the log
  std::vector<std::string> lines;
  RunProgress progress;
  RunState state = RunState::Created;
  std::optional<std::filesystem::path> resultsFile;
};

// What a test's tap sees: a line (its text after the time stamp and ": ") or a progress.
struct RunLogEvent {
  enum class Kind { Line, Progress };
  Kind kind = Kind::Line;
  std::string text;
  RunProgress progress;
};
using RunLogTap = std::function<void(const RunLogEvent& event)>;

class RunLog final : public LogMemo {
 public:
  explicit RunLog(RunClock clock = {}, RunLogTap tap = nullptr);

  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // LogMemo: the clock's time stamp, ": " and `text` on one line (control characters become
  // blanks).
  void Add(std::string_view text) override;
  // The same, and the index of the line added.
  std::size_t AddLine(std::string_view text);
  // Lines of an earlier log as they are, shown before this run's own (a continued run's
  // stored lines). They do not go to the journal.
  void AddEarlier(const std::vector<std::string>& lines);

  // The closing line: `text` stamped and handed, after every line before it, to `keep`
  // (which writes them into the log file), all under the log's lock, so that no line comes
  // in between. When `keep` fails it returns why, and the line added is the text that
  // `instead` makes of that reason.
  using LineKeeper = std::function<std::optional<std::string>(const std::vector<std::string>& lines)>;
  void AddClosingLine(std::string_view text, const LineKeeper& keep,
                      const std::function<std::string(const std::string& why)>& instead);

  void SetProgress(RunProgress progress);
  void SetState(RunState state);
  void SetResultsFile(const std::filesystem::path& file);

  // Feeds `journal` (see above). Once only; null feeds nothing.
  void FeedJournal(std::shared_ptr<RunJournal> journal);
  // Lets go of the journal: no later line goes to it (the run has ended, or is abandoned).
  void LeaveJournal();

  std::vector<std::string> Lines() const;
  // The first `count` lines (all when there are fewer).
  std::vector<std::string> Lines(std::size_t count) const;
  RunState State() const;
  const RunClock& Clock() const { return clock_; }

  // The watcher's wake function (see above); null: nobody watches any more.
  void Watch(std::function<void()> wake);
  // What wakes the watcher once it has read the news: any change, or a new state or results
  // file only.
  enum class WakeOn { Anything, StateOrResults };
  // What has come since line `fromLine`, and the latest progress, state and results file.
  // Lets the next change that `next` names wake the watcher again.
  RunLogNews News(std::size_t fromLine, WakeOn next = WakeOn::Anything);

 private:
  // Everything another thread may change, behind one lock.
  struct Shared {
    std::vector<std::string> lines;
    std::size_t earlierLines = 0;
    RunProgress progress;
    RunState state = RunState::Created;
    std::optional<std::filesystem::path> resultsFile;
    std::shared_ptr<RunJournal> journal;
    std::function<void()> wake;
    bool wakePending = false;
    WakeOn wakeOn = WakeOn::Anything;
  };

  // Makes `change` to the shared fields under the lock; once the lock is let go, wakes the
  // watcher when it is due (`stateOrResults`: the change is one of those, which also
  // wakes a watcher that waits for them only).
  template <typename Change>
  void Update(Change change, bool stateOrResults = false) EXCLUDES(mutex_);

  const RunClock clock_;
  const RunLogTap tap_;
  mutable Mutex mutex_;
  Shared shared_ GUARDED_BY(mutex_);
};
