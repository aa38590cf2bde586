// The error pause clicked through in every gap, with the real run control and the real run
// on in-process fake workers: a stop, a pause or a timer tick just before the run's pause
// step (the failure has happened, the step has not yet come to the front end's thread) or
// just after it (the run holds). The step is one: no click lands inside it. A stop before
// it leaves no pause to wait out, a pause is never ended by a tick it did not arm, and a
// tick that meets no suspended run only disables the timer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/run_control.h"
#include "scraper/scraper.h"
#include "tests/catalog_server/generated_catalog.h"
#include "tests/scraper/run_test_view.h"
#include "tests/support/fake_workers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window_thread.h"

namespace {

using namespace std::chrono_literals;

const std::string kBase = "https://catalog.test";
const std::string kFailsAt = "Найдено 2 производителей";  // after the first listing page

// The run control's front end: its resume timer is armed or not; a tick is the test's.
class ControlFrontEnd final : public RunControlView, public ResumeTimer {
 public:
  bool AnyCategorySelected() const override { return true; }
  void ShowNoSelectionMessage() override {}
  void DisableResumeTimer() override { armed = false; }
  void SetProgressPosition(int) override {}
  void Arm(std::chrono::milliseconds) override { armed = true; }
  bool armed = false;  // the window thread only; a tick of a timer not armed is a stale one
};

enum class Click { Stop, Pause, Tick };
enum class When { BeforeTheStep, AfterTheStep };

struct Gap {
  const char* name;
  Click click;
  When when;
  std::vector<std::string> afterTheFailure;  // the log's texts from the failing line on
  bool heldAfterTheClick;                    // the run waits (for a tick or a click)
  bool cardsFetched;                         // the run went on to its cards
};
void PrintTo(const Gap& gap, std::ostream* out) { *out << gap.name; }

class ErrorPauseGaps : public testing::TestWithParam<Gap> {
 protected:
  ErrorPauseGaps() { fakes.SetPages(kBase, CatalogSite(MakeCatalog({3}, 2))); }

  // A run whose log fails at kFailsAt; `beforeTheStep` runs right then, on the run's
  // thread, before the failure reaches the front end's thread.
  std::shared_ptr<RunHandle> MakeRun(const std::function<void()>& atTheFailure) {
    RunSetup setup;
    setup.inputs.selection = {kBase + "/catalog/c0"};
    setup.baseUrl = kBase;
    setup.workers = fakes.Factory();
    setup.workbook = RecordingWorkbooks(book);
    setup.logDirectory = logFolder.path();
    setup.clock.loopSleep = 2ms;
    setup.handOff = &window.HandOff();
    setup.resumeTimer = &frontEnd;
    setup.tap = [atTheFailure](const RunLogEvent& event) {
      if (event.kind != RunLogEvent::Kind::Line || event.text != kFailsAt) return;
      if (atTheFailure) atTheFailure();
      throw std::runtime_error("сбой");
    };
    run = TScraper::Create(std::move(setup));
    return run;
  }

  void Do(Click click) {
    window.Run([this, click] {
      switch (click) {
        case Click::Stop:
          return control.StopButtonClick();
        case Click::Pause:
          return control.PauseButtonClick();
        case Click::Tick:
          return control.ResumeTimerTimer();
      }
    });
  }

  // The log's texts from the failing line on, the end line's path cut off.
  std::vector<std::string> AfterTheFailure() const {
    std::vector<std::string> texts;
    bool from = false;
    for (const std::string& line : run->Log()->Lines()) {
      std::string text = LineText(line);
      from = from || text == kFailsAt;
      if (text.starts_with("Работа завершена, лог записан в ")) text = "Работа завершена";
      if (from && text != kFailsAt) texts.push_back(text);
    }
    return texts;
  }

  TempFolder logFolder{"error-pause"};
  TestWindowThread window;
  FakeWorkers fakes;
  std::shared_ptr<WorkbookRecord> book = std::make_shared<WorkbookRecord>();
  ControlFrontEnd frontEnd;
  std::shared_ptr<TScraper> run;
  std::function<void()> beforeTheStep;
  RunControl control{frontEnd, [this] { return MakeRun(beforeTheStep); }};
};

TEST_P(ErrorPauseGaps, EndAsTheClickSays) {
  const Gap& gap = GetParam();
  if (gap.when == When::BeforeTheStep) beforeTheStep = [this, &gap] { Do(gap.click); };
  window.Run([this] { control.StartButtonClick(); });
  ASSERT_TRUE(run);
  if (gap.when == When::AfterTheStep) {
    ASSERT_TRUE(run->WaitUntilHeld(10s));
    Do(gap.click);
  }
  if (gap.heldAfterTheClick) {
    ASSERT_TRUE(run->WaitUntilHeld(10s));
    EXPECT_FALSE(run->Finished());
    window.Run([this] { EXPECT_TRUE(frontEnd.armed); });
    Do(Click::Tick);  // the 30 s are over
  }
  ASSERT_TRUE(run->WaitFinished(10s)) << "the run waits for nothing more";
  Do(Click::Tick);  // a tick still due meets no run: it only disables the timer
  window.Run([this] { EXPECT_FALSE(frontEnd.armed); });

  EXPECT_EQ(AfterTheFailure(), gap.afterTheFailure);
  const std::vector<std::string> started = fakes.Started();
  EXPECT_EQ(started.size() > 1, gap.cardsFetched);
}

const std::string kError = "Ошибка: сбой";
const std::string kPausing = "Включаем паузу на 30 секунд";
const std::string kPauseOn(messages::kPauseOn.substr(2));
const std::string kPauseOff(messages::kPauseOff.substr(2));
const std::string kStopping(messages::kStopping.substr(2));
const std::vector<std::string> kCards = {
    kBase + "/producers/maker-0-0: успешно", kBase + "/producers/maker-0-1: успешно",
    "Сбор данных завершен", "Открываем файл с результатами", "Файл с результатами: results.xlsx",
    "Работа завершена"};

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorPauseGaps,
    testing::Values(
        // A stop before the step: the error is told, no pause is waited out.
        Gap{"StopBeforeTheStep", Click::Stop, When::BeforeTheStep,
            {kStopping, kError, "Работа завершена"}, false, false},
        Gap{"StopInThePause", Click::Stop, When::AfterTheStep,
            {kError, kPausing, kStopping, "Работа завершена"}, false, false},
        // A pause before the step becomes the error pause: its own tick ends it.
        Gap{"PauseBeforeTheStep", Click::Pause, When::BeforeTheStep,
            Then({kPauseOn, kError, kPausing, kPauseOff}, kCards), true, true},
        // A pause click in the pause resumes at once; the timer's later tick does nothing.
        Gap{"PauseInThePause", Click::Pause, When::AfterTheStep,
            Then({kError, kPausing, kPauseOff}, kCards), false, true},
        // A tick before the step meets a running run: it only disables the timer.
        Gap{"TickBeforeTheStep", Click::Tick, When::BeforeTheStep,
            Then({kError, kPausing, kPauseOff}, kCards), true, true},
        Gap{"TickInThePause", Click::Tick, When::AfterTheStep,
            Then({kError, kPausing, kPauseOff}, kCards), false, true}),
    [](const testing::TestParamInfo<Gap>& test) { return std::string(test.param.name); });

}  // namespace
