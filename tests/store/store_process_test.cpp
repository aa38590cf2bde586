// The results store across real processes: a run held by another living instance is
// never offered, and is offered once that instance is killed; a SIGKILL in the middle of
// committing records loses at most the record in flight and never splits a record from
// its line; a full disk (a file size limit, a small tmpfs) gives one note and keeps what
// was committed, and the run that ended on it is not offered for resume; a read-only
// folder is refused with the system's own word for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "tests/store/store_process.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

class StoreProcessTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_.path() / "runs.sqlite"; }
  StoreProcess Driver(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{STORE_TEST_DRIVER};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return StoreProcess(all);
  }

  TempFolder folder_;
};

TEST_F(StoreProcessTest, ARunHeldByAnotherLivingInstanceIsNotOffered) {
  StoreProcess other = Driver({"hold", File().string()});
  ASSERT_TRUE(other.ReadLineStartingWith("holding "));
  auto store = OpenStore(File());
  EXPECT_FALSE(store->ClaimInterruptedRun());
  // Each instance keeps its own runs going.
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(50)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(60)));
  EXPECT_FALSE(store->ClaimInterruptedRun());

  other.Kill();
  std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  ASSERT_EQ(run->records.size(), 1u);
  EXPECT_EQ(run->records[0].record, SampleRecord(0));
  EXPECT_EQ(run->logLines, std::vector<std::string>{CardLine(0)});
}

TEST_F(StoreProcessTest, ARunEndedByAnotherInstanceIsNotOffered) {
  StoreProcess other = Driver({"hold", File().string()});
  ASSERT_TRUE(other.ReadLineStartingWith("holding "));
  other.WriteLine("end");
  ASSERT_EQ(other.ReadLineStartingWith("ended"), "ended");
  other.CloseInput();
  EXPECT_EQ(other.Wait(), 0);
  auto store = OpenStore(File());
  EXPECT_FALSE(store->ClaimInterruptedRun());
  EXPECT_EQ(store->ListRuns()->front().how, RunEnd::Done);
}

TEST_F(StoreProcessTest, ARunClaimedHereIsNotOfferedToAnotherInstance) {
  {
    auto leaving = OpenStore(File());
    EXPECT_NO_NOTES(leaving->RunStarted(SampleStart()));
  }
  auto store = OpenStore(File());
  std::optional<InterruptedRun> claimed = store->ClaimInterruptedRun();
  ASSERT_TRUE(claimed);
  {
    StoreProcess other = Driver({"claim", File().string()});
    EXPECT_EQ(other.ReadLine(), "none");
  }
  store.reset();
  StoreProcess other = Driver({"claim", File().string()});
  EXPECT_EQ(other.ReadLine(), "claimed " + std::to_string(claimed->id));
}

// Kills the committing driver once it has reported the given number of commits.
class KillMidCommitTest : public StoreProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(KillMidCommitTest, KeepsEveryReturnedCommitWithItsLine) {
  constexpr int kCards = 100000;
  StoreProcess driver = Driver({"commit", File().string(), std::to_string(kCards)});
  int reported = 0;
  for (; reported < GetParam(); ++reported) {
    ASSERT_EQ(driver.ReadLine(), "committed " + std::to_string(reported));
  }
  driver.Kill();
  // What it wrote before it died is still in the pipe.
  while (std::optional<std::string> line = driver.ReadLine(std::chrono::seconds(5))) {
    ASSERT_EQ(*line, "committed " + std::to_string(reported));
    ++reported;
  }

  auto store = OpenStore(File());
  std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  ASSERT_TRUE(run->cardUrls);
  EXPECT_EQ(run->cardUrls->size(), static_cast<std::size_t>(kCards));
  const std::size_t stored = run->records.size();
  EXPECT_GE(stored, static_cast<std::size_t>(reported));
  EXPECT_LE(stored, static_cast<std::size_t>(reported) + 1);  // returned, not yet reported
  for (std::size_t i = 0; i < stored; ++i) {
    EXPECT_EQ(run->records[i].position, static_cast<int>(i));
    EXPECT_EQ(run->records[i].record, SampleRecord(static_cast<int>(i)));
  }
  // Every stored line is the line of a stored record, in order: none without the other.
  ASSERT_EQ(run->logLines.size(), stored);
  for (std::size_t i = 0; i < stored; ++i) EXPECT_EQ(run->logLines[i], CardLine(static_cast<int>(i)));
}

INSTANTIATE_TEST_SUITE_P(Moments, KillMidCommitTest, ::testing::Values(1, 37, 250));

struct FullDiskCase {
  const char* name;
  const char* mode;
  bool inFolder;      // the argument is the folder (tmpfs) rather than the store's file
  const char* bytes;  // the room left, or the tmpfs's size
};

const FullDiskCase kFullDisks[] = {
    {"FileSizeLimit", "fill-limit", false, "131072"},
    {"SmallTmpfs", "fill-tmpfs", true, "1m"},
};

class FullDiskTest : public StoreProcessTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskTest, GivesOneNoteAndKeepsWhatWasCommitted) {
  const FullDiskCase& disk = GetParam();
  const std::filesystem::path where = disk.inFolder ? folder_.path() : File();
  StoreProcess driver = Driver({disk.mode, where.string(), disk.bytes});
  std::vector<std::string> notes;
  std::optional<std::string> line;
  while ((line = driver.ReadLine()) && line->rfind("committed ", 0) != 0) {
    if (line->rfind("unavailable", 0) == 0) GTEST_SKIP() << *line;
    if (line->rfind("note ", 0) == 0) notes.push_back(line->substr(5));
  }
  ASSERT_TRUE(line) << "the driver ended early";
  const std::string committed = line->substr(10);
  ASSERT_EQ(notes.size(), 1u);
  const std::filesystem::path storeFile = disk.inFolder ? where / "runs.sqlite" : where;
  EXPECT_EQ(notes[0].rfind("Результаты не сохраняются в " + storeFile.string() + ": ", 0), 0u)
      << notes[0];
  EXPECT_GT(std::stoi(committed), 0);
  EXPECT_EQ(driver.ReadLine(), "not offered");  // it ended: resuming it would fetch it again
  EXPECT_EQ(driver.ReadLine(), "ended done");
  EXPECT_EQ(driver.ReadLine(), "stored " + committed);
  EXPECT_EQ(driver.ReadLine(), "paired " + committed);
  EXPECT_EQ(driver.ReadLine(), "lines " + committed);
  EXPECT_EQ(driver.ReadLine(), "contiguous 1");
  EXPECT_EQ(WEXITSTATUS(driver.Wait()), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDiskTest, ::testing::ValuesIn(kFullDisks),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Not SQLite's "unable to open database file (No such file or directory)" but what a file
// made in the folder got: the folder is read-only. With a store there already, too.
TEST_F(StoreProcessTest, AReadOnlyFolderIsToldAsReadOnly) {
  for (const bool storeThere : {false, true}) {
    SCOPED_TRACE(storeThere ? "a store there" : "no store yet");
    if (storeThere) {
      EXPECT_NO_NOTES(OpenStore(File())->RunStarted(SampleStart()));
    }
    StoreProcess driver = Driver({"open-read-only", folder_.path().string()});
    const std::optional<std::string> line = driver.ReadLine();
    ASSERT_TRUE(line);
    if (line->starts_with("unavailable")) GTEST_SKIP() << *line;
    EXPECT_EQ(*line, std::string("reason ") + std::strerror(EROFS));
    driver.Wait();
  }
}

}  // namespace
