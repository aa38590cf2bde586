// The program's way of showing a results file: the desktop's opener started for it and
// waited for, on the run's thread. An opener that exits 0, or still runs after the wait,
// has shown the file; another exit status or no such program has not; an abandoned wait
// ends at once.
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

#include "app/results_opener.h"
#include "tests/support/fake_opener.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

TEST(ResultsOpener, TellsWhetherTheOpenerShowedTheFile) {
  struct Case {
    const char* name;
    int exitStatus;
    bool lingers;
    bool programThere;
    bool shown;
  };
  const Case cases[] = {
      {"opener exits 0", 0, false, true, true},
      {"opener exits 1", 1, false, true, false},
      {"opener exits 4", 4, false, true, false},
      {"no opener program", 0, false, false, false},
      {"opener runs past the wait", 1, true, true, true},
  };
  const TempFolder folder;
  const std::filesystem::path file = folder.path() / "Производители 2024-02-01 10-00-00.xlsx";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeOpener opener(c.exitStatus, c.lingers);
    const std::string program =
        c.programThere ? opener.program().string() : (folder.path() / "no-such-opener").string();
    const ResultsOpener open = DesktopResultsOpener(program, c.lingers ? 300ms : 10s);
    EXPECT_EQ(open(file, {}), c.shown);
    if (c.programThere && !c.lingers) {
      EXPECT_EQ(opener.OpenedFiles(), std::vector<std::filesystem::path>{file});
    }
  }
}

TEST(ResultsOpener, AnAbandonedWaitEndsAtOnce) {
  const FakeOpener opener(0, true);
  const ResultsOpener open = DesktopResultsOpener(opener.program().string(), 10s);
  std::stop_source abandon;
  abandon.request_stop();
  const auto start = std::chrono::steady_clock::now();
  open("file.xlsx", abandon.get_token());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // The opener goes on by itself; it has read its script before the test's folder goes.
  for (int look = 0; look < 500 && opener.OpenedFiles().empty(); ++look) {
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace
