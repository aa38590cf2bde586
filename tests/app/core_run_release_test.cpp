// A finished run is let go where nobody waits for it: СТАРТ right after стоп, while the
// stopped run's thread still waits for a worker that is slow to end, holds the front end's
// thread for no longer than the new run's making takes; the old run's thread ends later,
// on the thread reaper.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "app/run_control.h"
#include "base/thread_reaper.h"
#include "scraper/scraper.h"
#include "tests/catalog_server/generated_catalog.h"
#include "tests/scraper/run_test_view.h"
#include "tests/support/fake_workers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window_thread.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kBase = "https://catalog.test";

class NoView final : public RunControlView {
 public:
  bool AnyCategorySelected() const override { return true; }
  void ShowNoSelectionMessage() override {}
  void DisableResumeTimer() override {}
  void SetProgressPosition(int) override {}
};

TEST(RunRelease, AStartRightAfterAStopNeverWaitsForTheStoppedRunsWorkers) {
  const std::string card = kBase + "/producers/maker-0-0";
  FakeWorkers fakes;
  fakes.SetPages(kBase, CatalogSite(MakeCatalog({2}, 2)));
  fakes.Hold(card);     // its page never comes: the stop finds it fetching
  fakes.EndLate(card);  // and its thread takes its time to end
  TempFolder logFolder;
  TestWindowThread window;
  ThreadReaper threads;
  std::vector<std::shared_ptr<TScraper>> made;
  NoView view;
  RunControl control(view, [&]() -> std::shared_ptr<RunHandle> {
    RunSetup setup;
    setup.inputs.selection = {kBase + "/catalog/c0"};
    setup.baseUrl = kBase;
    setup.workers = fakes.Factory();
    setup.workbook = RecordingWorkbooks(std::make_shared<WorkbookRecord>());
    setup.logDirectory = logFolder.path();
    setup.clock.loopSleep = 2ms;
    setup.handOff = &window.HandOff();
    setup.threads = &threads;
    made.push_back(TScraper::Create(std::move(setup)));
    return made.back();
  });

  window.Run([&] { control.StartButtonClick(); });
  ASSERT_TRUE(fakes.WaitForStarts(2, 10s));  // the listing page, then the held card
  window.Run([&] { control.StopButtonClick(); });
  ASSERT_TRUE(made[0]->WaitFinished(10s));  // its thread now waits for the held card's end
  const std::weak_ptr<TScraper> stopped = made[0];
  made.clear();

  Clock::duration held{};
  window.Run([&] {
    const auto start = Clock::now();
    control.StartButtonClick();  // lets go of the stopped run
    held = Clock::now() - start;
  });
  // Had the click waited for the stopped run, it would have waited for this.
  auto ends = std::async(std::launch::async, [&fakes] {
    std::this_thread::sleep_for(1s);
    fakes.ReleaseEnds();
  });
  EXPECT_LT(held, 200ms) << std::chrono::duration<double, std::milli>(held).count() << " ms";
  ASSERT_EQ(made.size(), 1u);
  ASSERT_TRUE(fakes.WaitForStarts(4, 10s));
  window.Run([&] { control.StopButtonClick(); });
  EXPECT_TRUE(made[0]->WaitFinished(10s));
  ends.wait();
  threads.JoinAll();
  made.clear();
  EXPECT_TRUE(stopped.expired());
  EXPECT_EQ(fakes.Alive(), 0u);
}

}  // namespace
