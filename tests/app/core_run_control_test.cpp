// The run control's state table, against a run double and a view double.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/run_control.h"
#include "base/log_timestamp.h"

namespace {

using Journal = std::vector<std::string>;

// A fixed moment of the runs' clock, and the time stamp of its lines.
const std::chrono::system_clock::time_point kMoment{std::chrono::seconds(1'766'075'735)};
// Built from kMoment, so it must stay below it. Going through FormatLogTimestamp keeps the
// expected lines right however the stamp is laid out.
const std::string kStamp = FormatLogTimestamp(std::chrono::system_clock::to_time_t(kMoment));

// A run as the window sees it: Suspended from Suspend to Resume; it ends (Finished) only
// when the test lets it and its stop request is set while it is not suspended. The lines
// of its log go to `lines` too.
class RunDouble : public RunHandle {
 public:
  // The log's tap keeps the `lines` pointer, so that vector has to outlive the log; with null the
  // lines stay in the log alone.
  RunDouble(int id, Journal& journal, std::vector<std::string>* lines = nullptr)
      : id_(id), journal_(journal), log_(MakeLog(lines)) {}
  // The call is noted before the flag changes, and even when the flag already has that value, so a
  // needless call by the control shows up in the journal.
  void Resume() override { Note("Resume"), suspended_ = false; }
  void Suspend() override { Note("Suspend"), suspended_ = true; }
  // Only records the request. The run stays unfinished until the test calls EndIfStopRequested,
  // which leaves room for a second stop click or a pause in between.
  void Terminate() override { Note("Terminate"), stopRequested_ = true; }
  bool Suspended() const override { return suspended_; }
  bool Finished() const override { return finished_; }
  void Abandon() override { Note("Abandon"); }
  const std::shared_ptr<RunLog>& Log() const override { return log_; }

  void Finish() { finished_ = true; }
  // Once finished, a run stays finished. A stop request on a suspended run waits: it takes effect
  // at the first call made after Resume.
  void EndIfStopRequested() { finished_ = finished_ || (stopRequested_ && !suspended_); }

 private:
  // Static because it runs in the constructor's initialiser list, before the flags below log_ have
  // their values. The tap puts the stamp and ": " before the event's text, the form Line() gives
  // to an expected literal.
  static std::shared_ptr<RunLog> MakeLog(std::vector<std::string>* lines) {
    RunClock clock;
    clock.now = [] { return kMoment; };
    RunLogTap tap;
    if (lines != nullptr) {
      tap = [lines](const RunLogEvent& event) { lines->push_back(kStamp + ": " + event.text); };
    }
    return std::make_shared<RunLog>(clock, tap);
  }
  // Entries look like "1:Resume". All runs of a test write into one journal, so it also shows the
  // order of calls across runs.
  void Note(const char* call) { journal_.push_back(std::to_string(id_) + ":" + call); }
  int id_;
  Journal& journal_;
  std::shared_ptr<RunLog> log_;
  bool suspended_ = true;  // created suspended
  bool finished_ = false;
  bool stopRequested_ = false;
};

// Stands in for the window. Nothing here arms the timer: a test sets timerEnabled itself, and the
// control can only switch it off. The counter and the plain fields show afterwards what the
// control asked for.
class ViewDouble : public RunControlView {
 public:
  bool AnyCategorySelected() const override { return selected; }
  void ShowNoSelectionMessage() override { ++messagesShown; }
  void DisableResumeTimer() override { timerEnabled = false; }
  void SetProgressPosition(int position) override { progress = position; }

  bool selected = true;
  int messagesShown = 0;
  std::vector<std::string> log;  // the lines the runs' logs took
  bool timerEnabled = false;
  // Any value but 0 would do: it lets a test tell a position set to zero from one never touched.
  int progress = 42;
};

// The message literals carry their own leading ": ", so nothing is put between stamp and literal.
std::string Line(std::string_view literal) { return kStamp + std::string(literal); }

class RunControlTest : public ::testing::Test {
 protected:
  // The cast is unchecked, which holds because the tests here give the control nothing but
  // RunDouble. Without a run the result is null, so call it through -> only after a start.
  std::shared_ptr<RunDouble> Run() const {
    return std::static_pointer_cast<RunDouble>(control.CurrentRun());
  }
  // Wipes the traces of the setup but leaves timerEnabled and selected alone, since those belong
  // to the state being set up.
  void Forget() {
    journal.clear();
    view.log.clear();
    view.messagesShown = 0;
    view.progress = 42;
  }

  Journal journal;
  ViewDouble view;
  // Weak, so that the fixture never keeps a run alive and a test can see whether the control has
  // let go of it.
  std::vector<std::weak_ptr<RunDouble>> created;
  bool factoryGivesNothing = false;
  // Declared last on purpose: the factory and the runs it makes use the journal, the view and the
  // list above, which must be built before the control and destroyed after it.
  RunControl control{view,
                     [this]() -> std::shared_ptr<RunHandle> {
                       // Returns before anything is recorded, so `created` counts real runs only.
                       if (factoryGivesNothing) return nullptr;
                       // The size is read before push_back, so the first run gets id 1 and the
                       // newest run's id equals the size of `created` afterwards.
                       auto run = std::make_shared<RunDouble>(created.size() + 1, journal,
                                                              &view.log);
                       created.push_back(run);
                       return run;
                     }};
};

// RunningTimerOn: running with the timer still enabled, after a pause click ended an error
// pause early.
enum class State { NoRun, Finished, Running, RunningTimerOn, Paused, ErrorPause };
enum class Event { StartNothingSelected, Start, Pause, Stop, TimerTick };

// One cell of the state table: the state entered, the event fired, and all that may be seen of it
// afterwards. runCalls and logLiterals are compared whole and in order, so an extra call fails the
// row as well.
struct Row {
  const char* name;
  State state;
  Event event;
  Journal runCalls;
  std::vector<std::string_view> logLiterals;
  bool timerEnabledAfter;
  bool progressZeroed;
  int currentRunAfter;  // id of CurrentRun afterwards, 0 for none
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const Row& c, std::ostream* out) { *out << c.name; }

class StateTable : public RunControlTest, public ::testing::WithParamInterface<Row> {
 protected:
  // Every state except NoRun starts with a real start click, so run 1 exists and is resumed before
  // the state's own step.
  void Enter(State state) {
    if (state != State::NoRun) control.StartButtonClick();
    if (state == State::Finished) Run()->Finish();
    if (state == State::Paused) control.PauseButtonClick();
    if (state == State::RunningTimerOn) view.timerEnabled = true;
    if (state == State::ErrorPause) {
      Run()->Suspend();  // what the run's error report does, with the timer armed
      view.timerEnabled = true;
    }
    // From here on the journal and the log hold only what the event under test causes.
    Forget();
  }
  void Fire(Event event) {
    switch (event) {
      case Event::StartNothingSelected:
        view.selected = false;
        // The same click as Start, with the selection taken away first.
        [[fallthrough]];
      case Event::Start:
        return control.StartButtonClick();
      case Event::Pause:
        return control.PauseButtonClick();
      case Event::Stop:
        return control.StopButtonClick();
      case Event::TimerTick:
        return control.ResumeTimerTimer();
    }
  }
};

TEST_P(StateTable, Row) {
  const Row& row = GetParam();
  Enter(row.state);
  Fire(row.event);
  EXPECT_EQ(journal, row.runCalls);
  std::vector<std::string> expectedLog;
  for (const auto literal : row.logLiterals) expectedLog.push_back(Line(literal));
  EXPECT_EQ(view.log, expectedLog);
  EXPECT_EQ(view.timerEnabled, row.timerEnabledAfter);
  EXPECT_EQ(view.progress, row.progressZeroed ? 0 : 42);
  EXPECT_EQ(view.messagesShown, row.event == Event::StartNothingSelected ? 1 : 0);
  // Gives the newest run's id if the control holds that run, else 0. For StartFinished two runs
  // were created and the second is current, so 2; had the control kept the first one, the result
  // would be 0.
  EXPECT_EQ(created.size() >= 1 && Run() == created.back().lock() ? int(created.size()) : 0,
            row.currentRunAfter);
}

using namespace messages;
using E = Event;
using S = State;

// Rules to read from the rows: an empty selection is reported even while a run is live, whereas a
// start with a selection is then silently ignored. A pause click that suspends also disables the
// timer, or a later tick would end the user's pause; one that resumes leaves it armed. A tick
// disables the timer in every state but resumes only a suspended run. Stop zeroes the progress of
// a live run and leaves the timer as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, StateTable,
    ::testing::Values(
        Row{"StartNothingSelectedNoRun", S::NoRun, E::StartNothingSelected, {}, {}, false, false, 0},
        Row{"StartNothingSelectedFinished", S::Finished, E::StartNothingSelected, {}, {}, false, false, 1},
        Row{"StartNothingSelectedRunning", S::Running, E::StartNothingSelected, {}, {}, false, false, 1},
        Row{"StartNoRun", S::NoRun, E::Start, {"1:Resume"}, {}, false, false, 1},
        Row{"StartFinished", S::Finished, E::Start, {"2:Resume"}, {}, false, false, 2},
        Row{"StartRunning", S::Running, E::Start, {}, {}, false, false, 1},
        Row{"StartPaused", S::Paused, E::Start, {}, {}, false, false, 1},
        Row{"StartErrorPause", S::ErrorPause, E::Start, {}, {}, true, false, 1},
        Row{"PauseNoRun", S::NoRun, E::Pause, {}, {}, false, false, 0},
        Row{"PauseFinished", S::Finished, E::Pause, {}, {}, false, false, 1},
        Row{"PauseRunning", S::Running, E::Pause, {"1:Suspend"}, {kPauseOn}, false, false, 1},
        Row{"PauseRunningTimerOn", S::RunningTimerOn, E::Pause, {"1:Suspend"}, {kPauseOn}, false, false, 1},
        Row{"PausePaused", S::Paused, E::Pause, {"1:Resume"}, {kPauseOff}, false, false, 1},
        Row{"PauseErrorPause", S::ErrorPause, E::Pause, {"1:Resume"}, {kPauseOff}, true, false, 1},
        Row{"TimerErrorPause", S::ErrorPause, E::TimerTick, {"1:Resume"}, {kPauseOff}, false, false, 1},
        Row{"TimerNoRun", S::NoRun, E::TimerTick, {}, {}, false, false, 0},
        Row{"TimerFinished", S::Finished, E::TimerTick, {}, {}, false, false, 1},
        Row{"TimerRunning", S::Running, E::TimerTick, {}, {}, false, false, 1},
        Row{"TimerRunningTimerOn", S::RunningTimerOn, E::TimerTick, {}, {}, false, false, 1},
        Row{"StopRunningTimerOn", S::RunningTimerOn, E::Stop, {"1:Terminate"}, {kStopping}, true, true, 1},
        Row{"StopNoRun", S::NoRun, E::Stop, {}, {}, false, false, 0},
        Row{"StopFinished", S::Finished, E::Stop, {}, {}, false, false, 1},
        Row{"StopRunning", S::Running, E::Stop, {"1:Terminate"}, {kStopping}, false, true, 1},
        // A held run is told to stop before it is resumed, so it starts nothing more first.
        Row{"StopPaused", S::Paused, E::Stop, {"1:Terminate", "1:Resume"}, {kStopping}, false, true, 1},
        Row{"StopErrorPause", S::ErrorPause, E::Stop, {"1:Terminate", "1:Resume"}, {kStopping}, true,
            true, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// The second click resumes because the control finds the run suspended; the button itself has no
// on or off position here.
TEST_F(RunControlTest, TwoPauseClicksPauseThenResume) {
  control.StartButtonClick();
  control.PauseButtonClick();
  control.PauseButtonClick();
  EXPECT_EQ(view.log, (std::vector<std::string>{Line(kPauseOn), Line(kPauseOff)}));
  EXPECT_FALSE(Run()->Suspended());
}

// The click has already resumed the run, so the late tick must neither resume it again nor log a
// second line; the journal holds a single "1:Resume".
TEST_F(RunControlTest, PauseDuringErrorPauseLeavesTheTimerToOnlyDisableItself) {
  control.StartButtonClick();
  Run()->Suspend();
  view.timerEnabled = true;
  Forget();
  control.PauseButtonClick();
  EXPECT_TRUE(view.timerEnabled);
  control.ResumeTimerTimer();
  EXPECT_FALSE(view.timerEnabled);
  EXPECT_EQ(journal, Journal{"1:Resume"});
  EXPECT_EQ(view.log, std::vector<std::string>{Line(kPauseOff)});
}

// A repeated stop is passed on and logged again as long as the run has not finished. After
// EndIfStopRequested the third click adds nothing, which leaves two entries in each list.
TEST_F(RunControlTest, StopTwiceLogsTwiceAndTheRunEndsOnce) {
  control.StartButtonClick();
  Forget();
  control.StopButtonClick();
  control.StopButtonClick();
  Run()->EndIfStopRequested();
  control.StopButtonClick();  // finished now: nothing
  EXPECT_EQ(journal, (Journal{"1:Terminate", "1:Terminate"}));
  EXPECT_EQ(view.log, (std::vector<std::string>{Line(kStopping), Line(kStopping)}));
}

TEST_F(RunControlTest, PauseAfterStopHoldsTheRunUntilResumed) {
  control.StartButtonClick();
  control.StopButtonClick();
  control.PauseButtonClick();
  // The stop request is set but the run is suspended, so this call does not end it; the same call
  // after the second pause click does.
  Run()->EndIfStopRequested();
  EXPECT_FALSE(Run()->Finished());
  control.PauseButtonClick();
  Run()->EndIfStopRequested();
  EXPECT_TRUE(Run()->Finished());
  EXPECT_EQ(view.log,
            (std::vector<std::string>{Line(kStopping), Line(kPauseOn), Line(kPauseOff)}));
}

TEST_F(RunControlTest, NewStartDropsTheFinishedRun) {
  control.StartButtonClick();
  Run()->Finish();
  control.StartButtonClick();
  ASSERT_EQ(created.size(), 2u);
  // Expires only if the control dropped its last reference to the first run; the pointers returned
  // by Run() above were temporaries and are gone.
  EXPECT_TRUE(created[0].expired());
  EXPECT_EQ(Run(), created[1].lock());
}

TEST_F(RunControlTest, FactoryWithoutARunKeepsCurrentRun) {
  control.StartButtonClick();
  Run()->Finish();
  // Holding the pointer keeps the first run's address from being reused, so the comparison below
  // really means the same run.
  const auto first = control.CurrentRun();
  factoryGivesNothing = true;
  control.StartButtonClick();
  EXPECT_EQ(control.CurrentRun(), first);
  // The run still held is a finished one, so the click neither suspends it nor logs a line.
  control.PauseButtonClick();
  EXPECT_TRUE(view.log.empty());
}

TEST(RunControlLog, LinesBeginWithTheLogsTimeStamp) {
  ViewDouble view;
  Journal journal;
  // No `lines` are passed, so the text is read from the run's own log, stamped by the log itself
  // and not by the double's tap.
  RunControl control(view, [&] { return std::make_shared<RunDouble>(1, journal); });
  control.StartButtonClick();
  control.StopButtonClick();
  const std::vector<std::string> lines = control.CurrentRun()->Log()->Lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  // Longer than the literal and not starting with its ':', so something stands before the message:
  // the stamp.
  ASSERT_GT(line.size(), kStopping.size());
  EXPECT_TRUE(line.ends_with(kStopping)) << line;
  EXPECT_NE(line[0], ':') << line;
}

// Start takes its factory from the caller and skips the selection check that the button makes. The
// second call finds run 101 live and never calls the factory, so no 102 appears and the journal
// keeps one entry.
TEST_F(RunControlTest, StartNeedsNoSelectionAndLeavesALiveRunAlone) {
  view.selected = false;
  int made = 0;
  const RunFactory factory = [&]() -> std::shared_ptr<RunHandle> {
    return std::make_shared<RunDouble>(100 + ++made, journal);
  };
  control.Start(factory);
  control.Start(factory);
  EXPECT_EQ(journal, Journal{"101:Resume"});
  EXPECT_EQ(view.messagesShown, 0);
  control.StartButtonClick();
  EXPECT_EQ(made, 1);
}

}  // namespace
