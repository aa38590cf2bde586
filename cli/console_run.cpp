#include "cli/console_run.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "app/messages.h"
#include "app/run_control.h"
#include "base/hand_off_queue.h"
#include "cli/console_events.h"
#include "cli/progress_line.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the progress line's times are drawn again while nothing is reported.
constexpr std::chrono::milliseconds kProgressRedraw{1000};

constexpr std::string_view kConnecting = "подключение";

// The progress line's name of a run's state; none between the phases and at the end, when
// the run resets its progress: the line keeps the figures the run last reached.
std::optional<std::string_view> PhaseName(RunState state) {
  switch (state) {
    case RunState::Created:
    case RunState::Starting:
      return kConnecting;
    case RunState::Listing:
      return "страницы каталога";
    case RunState::ErrorPause:
      return "пауза после ошибки";
    case RunState::Cards:
      return "карточки";
    case RunState::BetweenPhases:
    case RunState::Finishing:
    case RunState::Ended:
      break;
  }
  return std::nullopt;
}

// What the window's controls are for a run, with no window: the selection is the one
// given, the resume timer is a time the main loop waits for, the progress is the line.
class ConsoleFrontEnd final : public RunControlView, public ResumeTimer {
 public:
  ConsoleFrontEnd(bool anySelected, ConsoleOutput& output)
      : anySelected_(anySelected), output_(output) {}

  // RunControlView
  bool AnyCategorySelected() const override { return anySelected_; }
  void ShowNoSelectionMessage() override { output_.Note(messages::kNoCategorySelected); }
  void DisableResumeTimer() override { due_.reset(); }
  void SetProgressPosition(int) override {}  // the next progress the run reports shows

  // ResumeTimer
  void Arm(std::chrono::milliseconds interval) override { due_ = Clock::now() + interval; }

  bool TimerDue() const { return due_ && Clock::now() >= *due_; }
  // How long the main loop may wait before it has something to do of its own.
  std::chrono::milliseconds Wait() const {
    auto wait = output_.ProgressShown() ? kProgressRedraw : std::chrono::milliseconds::max();
    if (due_) {
      const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(*due_ - Clock::now());
      wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
    }
    return wait;
  }

  // The log's news: its lines to standard output, its progress to the line.
  void Show(RunLog& log) {
    const RunLogNews news = log.News(linesShown_);
    for (const std::string& line : news.lines) output_.LogLine(line);
    linesShown_ = news.firstLine + news.lines.size();
    if (news.progress != progress_ || news.state != state_) {
      progress_ = news.progress;
      state_ = news.state;
      if (const auto phase = PhaseName(state_))
        progressLine_.Update(*phase, progress_.position, progress_.maximum);
    }
    if (output_.ProgressShown()) output_.ShowProgress(progressLine_.Text());
  }

 private:
  const bool anySelected_;
  ConsoleOutput& output_;
  std::optional<Clock::time_point> due_;
  std::size_t linesShown_ = 0;
  RunProgress progress_;
  RunState state_ = RunState::Created;
  ProgressLine progressLine_{kConnecting};
};

}  // namespace

ConsoleRunEnd RunOnConsole(ProgramSession& session, RunRequest request, ConsoleOutput& output) {
  ConsoleEvents events;
  HandOffQueue handOff([&events] { events.Wake(); });
  ConsoleFrontEnd frontEnd(!request.inputs.selection.empty(), output);
  request.handOff = &handOff;
  request.resumeTimer = &frontEnd;
  std::shared_ptr<TScraper> run;
  std::string refusal;
  const RunFactory makeRun = [&]() -> std::shared_ptr<RunHandle> {
    MadeRun made = session.MakeRun(request);
    refusal = std::move(made.refusal);
    run = std::move(made.run);
    if (run) run->Log()->Watch([&events] { events.Wake(); });
    return run;
  };
  RunControl control(frontEnd, makeRun);
  // A continuation brings its own selection; a new run takes the command line's.
  if (request.continued) {
    control.Start(makeRun);
  } else {
    control.StartButtonClick();
  }
  if (!run) return {ConsoleRunEnd::How::Refused, {}, refusal};

  int signals = 0;
  while (!run->Finished()) {
    const ConsoleEvents::Arrived arrived = events.Wait(frontEnd.Wait());
    handOff.RunPending();
    if (arrived.signals > 0 && signals == 0) control.StopButtonClick();
    signals += arrived.signals;
    if (signals >= 2) {
      // As closing the window: nobody waits for the main thread any more, and the run
      // ends at its next line or pause point without a word.
      handOff.ReleaseAll();
      run->Log()->Watch(nullptr);
      run->Abandon();
      output.EndProgress();
      session.WaitForThreads();
      return {ConsoleRunEnd::How::Quit, {}, {}};
    }
    if (frontEnd.TimerDue()) control.ResumeTimerTimer();
    frontEnd.Show(*run->Log());
  }
  run->Log()->Watch(nullptr);
  frontEnd.Show(*run->Log());
  output.EndProgress();
  session.WaitForThreads();
  return {signals > 0 ? ConsoleRunEnd::How::Stopped : ConsoleRunEnd::How::Ended,
          run->Outcome(), {}};
}
