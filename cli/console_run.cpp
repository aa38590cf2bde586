#include "cli/console_run.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "app/run_control.h"
#include "base/hand_off_queue.h"
#include "base/log_timestamp.h"
#include "cli/console_events.h"
#include "cli/console_run_view.h"
#include "scraper/view_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait between two looks at the run, so that the progress line's times go on
// and the end of the run is seen soon.
constexpr std::chrono::milliseconds kLongestWait{200};

std::chrono::milliseconds NextWait(const ConsoleRunView& view) {
  std::chrono::milliseconds wait = kLongestWait;
  if (const auto due = view.ResumeTimerDue()) {
    const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
    wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
  }
  return wait;
}

bool TimerDue(const ConsoleRunView& view) {
  const auto due = view.ResumeTimerDue();
  return due && Clock::now() >= *due;
}

}  // namespace

ConsoleRunEnd RunOnConsole(RunSetup setup, RunInputs inputs, const ConsoleRunOptions& options,
                           ConsoleOutput& output) {
  ConsoleEvents events;
  HandOffQueue handOff([&events] { events.Wake(); });
  ConsoleRunView view(std::move(inputs), output, options.resumeInterval);
  std::shared_ptr<TScraper> scraper;
  const std::shared_ptr<RunJournal> journal = setup.journal;
  const RunFactory makeRun = [&]() -> std::shared_ptr<RunHandle> {
    setup.frontEnd = std::make_shared<ViewFrontEnd>(view, options.logDirectory, journal);
    setup.handOff = &handOff;
    scraper = TScraper::Create(setup);
    return scraper;
  };
  RunControl control(
      view, makeRun, [] { return FormatLogTimestamp(); }, journal);
  view.SetRunState([&scraper] { return scraper ? scraper->State() : RunState::Created; });

  // A continuation brings its own selection; a new run takes the command line's.
  if (setup.continued) {
    control.Start(makeRun);
  } else {
    control.StartButtonClick();
  }
  int signals = 0;
  while (scraper && !scraper->Finished()) {
    const ConsoleEvents::Arrived arrived = events.Wait(NextWait(view));
    handOff.RunPending();
    if (arrived.signals > 0 && signals == 0) control.StopButtonClick();
    signals += arrived.signals;
    if (signals >= 2) {
      // As closing the window: nobody waits for the main thread any more, and the run
      // ends at its next hand-off or pause point without a word.
      handOff.ReleaseAll();
      scraper->Abandon();
      output.EndProgress();
      return {ConsoleRunEnd::How::Quit, {}};
    }
    if (TimerDue(view)) control.ResumeTimerTimer();
    view.RedrawProgress();
  }
  output.EndProgress();
  if (!scraper) return {ConsoleRunEnd::How::Ended, {}};
  return {signals > 0 ? ConsoleRunEnd::How::Stopped : ConsoleRunEnd::How::Ended,
          scraper->Outcome()};
}
