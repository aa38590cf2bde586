// What the run tests share: the front end's side of a run (a recorder of what the run
// tells, a test window thread for its error pause, the resume timer), a recording
// workbook, a private log folder, and the run itself, whose resume timer resumes it as the
// window's timer handler does and whose calls a test hook sees with the run at hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scraper/scraper.h"
#include "tests/catalog_server/generated_catalog.h"
#include "tests/scraper/run_test_view.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window_thread.h"

class RunFixture : public testing::Test {
 protected:
  ~RunFixture() override {
    if (run) run->Abandon();
    run.reset();
  }

  // The run's set-up without its workers: the recording view's inputs, tap, opener and
  // timer, the hand-off, the recording workbook, the log folder, a short loop sleep and
  // `journal` (none by default).
  RunSetup WindowSideSetup(std::shared_ptr<RunJournal> journal = nullptr) {
    RunSetup setup;
    setup.inputs = view.Inputs();
    setup.tap = view.Tap();
    setup.openResults = view.Opener();
    setup.resumeTimer = &view;
    setup.journal = std::move(journal);
    setup.handOff = &window.HandOff();
    setup.workbook = RecordingWorkbooks(book);
    setup.logDirectory = logFolder.path();
    setup.clock.loopSleep = std::chrono::milliseconds(2);
    return setup;
  }

  // Starts a run; the view's resume timer resumes it (unless the test set another timer
  // action), and onRunCall, when set, sees every view call with the run at hand.
  void Start(RunSetup setup) {
    run = TScraper::Create(std::move(setup));
    view.Follow(run->Log());
    std::weak_ptr<TScraper> weak = run;
    if (onRunCall) {
      view.onCall = [weak, hook = onRunCall](const std::string& call) {
        if (auto r = weak.lock()) hook(call, *r);
      };
    }
    if (!view.onResumeTimer) {
      view.onResumeTimer = [weak] {
        if (auto r = weak.lock(); r && r->Suspended()) r->Resume();
      };
    }
    run->Resume();
  }

  void RunToEnd(RunSetup setup) {
    Start(std::move(setup));
    ASSERT_TRUE(run->WaitFinished(std::chrono::seconds(60)));
    run.reset();  // waits for the thread and its leftover workers
  }

  std::vector<std::string> RowUrls() {
    std::lock_guard lock(book->mutex);
    std::vector<std::string> urls;
    for (const ProducerRecord& row : book->rows) urls.push_back(row.cardUrl);
    return urls;
  }

  std::vector<std::string> BookCalls() {
    std::lock_guard lock(book->mutex);
    return book->calls;
  }

  static std::string EndLine() { return "Работа завершена, лог записан в "; }

  TempFolder logFolder{"run-test"};
  TestWindowThread window;
  TestRunView view;
  std::shared_ptr<WorkbookRecord> book = std::make_shared<WorkbookRecord>();
  std::shared_ptr<TScraper> run;
  std::function<void(const std::string& call, TScraper& run)> onRunCall;
};
