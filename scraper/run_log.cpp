/*
 * Keeps a run's lines, progress, state and results file behind one mutex and passes changes on to
 * a journal, a test tap and a watcher. Changes meant to wake the watcher go through Update, which
 * decides on the wake under the lock and calls it afterwards. Journal calls happen under the lock,
 * which keeps them in log order, while the tap runs after it is released. News hands the watcher a
 * copy and re-arms the wake.
 */
#include "scraper/run_log.h"

#include <algorithm>
#include <utility>

#include "text/log_text.h"

RunLog::RunLog(RunClock clock, RunLogTap tap) : clock_(std::move(clock)), tap_(std::move(tap)) {}

template <typename Change>
void RunLog::Update(Change change, bool stateOrResults) {
  std::function<void()> wake;
  {
    MutexLock lock(mutex_);
    change(shared_);
    // A change that does not qualify leaves wakePending unset, so a later state or results file
    // can still wake the watcher; the skipped lines come with its next News.
    if (shared_.wake && !shared_.wakePending && (stateOrResults || shared_.wakeOn == WakeOn::Anything)) {
      shared_.wakePending = true;
      wake = shared_.wake;
    }
  }
  // Called on a copy without the lock, so the wake function may itself call News.
  if (wake) wake();
}

void RunLog::Add(std::string_view text) { AddLine(text); }

std::size_t RunLog::AddLine(std::string_view text) {
  const std::string shown = OneLine(text);
  std::string line = clock_.Stamp() + ": " + shown;
  std::size_t index = 0;
  Update([&](Shared& shared) {
    shared.lines.push_back(std::move(line));
    index = shared.lines.size() - 1;
    if (shared.journal) shared.journal->LogLine(shared.lines.back());
  });
  if (tap_) tap_({RunLogEvent::Kind::Line, shown, {}});
  return index;
}

void RunLog::AddClosingLine(std::string_view text, const LineKeeper& keep,
                            const std::function<std::string(const std::string& why)>& instead) {
  const std::string stamp = clock_.Stamp() + ": ";
  std::string shown = OneLine(text);
  Update([&](Shared& shared) {
    shared.lines.push_back(stamp + shown);
    // The lock is held here, so keep and instead must work from what they are handed and not call
    // this log. The journal gets the line only afterwards, in its final wording.
    if (const std::optional<std::string> failure = keep(shared.lines)) {
      shown = OneLine(instead(*failure));
      shared.lines.back() = stamp + shown;
    }
    if (shared.journal) shared.journal->LogLine(shared.lines.back());
  });
  if (tap_) tap_({RunLogEvent::Kind::Line, shown, {}});
}

void RunLog::AddEarlier(const std::vector<std::string>& lines) {
  Update([&](Shared& shared) {
    shared.lines.insert(shared.lines.end(), lines.begin(), lines.end());
    // Call this before the run adds its own lines: with 40 stored lines FeedJournal starts at
    // index 40, and any own line counted in here would never reach the journal.
    shared.earlierLines = shared.lines.size();
  });
}

void RunLog::SetProgress(RunProgress progress) {
  Update([&](Shared& shared) { shared.progress = progress; });
  if (tap_) tap_({RunLogEvent::Kind::Progress, {}, progress});
}

void RunLog::SetState(RunState state) {
  Update([&](Shared& shared) { shared.state = state; }, true);
}

void RunLog::SetResultsFile(const std::filesystem::path& file) {
  Update([&](Shared& shared) { shared.resultsFile = file; }, true);
}

void RunLog::FeedJournal(std::shared_ptr<RunJournal> journal) {
  MutexLock lock(mutex_);
  if (shared_.journal || !journal) return;
  shared_.journal = std::move(journal);
  // Replaying under the lock means a line added meanwhile is neither missed nor sent twice.
  for (std::size_t i = shared_.earlierLines; i < shared_.lines.size(); ++i) {
    shared_.journal->LogLine(shared_.lines[i]);
  }
}

void RunLog::LeaveJournal() {
  std::shared_ptr<RunJournal> left;
  {
    MutexLock lock(mutex_);
    left = std::move(shared_.journal);
  }
  // `left` may be the journal's last owner: it goes outside the log's lock.
}

std::vector<std::string> RunLog::Lines() const {
  MutexLock lock(mutex_);
  return shared_.lines;
}

std::vector<std::string> RunLog::Lines(std::size_t count) const {
  MutexLock lock(mutex_);
  const std::size_t taken = std::min(count, shared_.lines.size());
  return {shared_.lines.begin(), shared_.lines.begin() + static_cast<std::ptrdiff_t>(taken)};
}

RunState RunLog::State() const {
  MutexLock lock(mutex_);
  return shared_.state;
}

void RunLog::Watch(std::function<void()> wake) {
  Update([&](Shared& shared) {
    shared.wake = std::move(wake);
    shared.wakePending = false;  // a new watcher learns at once of what is there
    shared.wakeOn = WakeOn::Anything;
  });
}

RunLogNews RunLog::News(std::size_t fromLine, WakeOn next) {
  MutexLock lock(mutex_);
  // Re-armed under the same lock as the copy, so a change just after it wakes again.
  shared_.wakePending = false;
  shared_.wakeOn = next;
  RunLogNews news;
  news.firstLine = std::min(fromLine, shared_.lines.size());
  news.lines.assign(shared_.lines.begin() + static_cast<std::ptrdiff_t>(news.firstLine),
                    shared_.lines.end());
  news.progress = shared_.progress;
  news.state = shared_.state;
  news.resultsFile = shared_.resultsFile;
  return news;
}
