// Results folders left by killed instances: real child processes write a workbook and
// are killed with SIGKILL; the removal at the next start takes their unfinished folders
// and keeps finished workbooks and folders whose owner still lives. Hand-made folders
// show what else is never touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "scraper/results_folder.h"
#include "scraper/xlsx_results_workbook.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the final name over the six X characters in this string, so the string has to
    // be modifiable and is copied to path_ only after the call.
    std::string pattern = (fs::temp_directory_path() / "results-folder-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload with an error code keeps the destructor from throwing when the folder cannot be
    // removed.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Directory iteration has no defined order; sorting lets two listings be compared directly.
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries(fs::directory_iterator(folder), {});
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A child process that writes a workbook into `temp` (and finishes it when `finish`),
// says so through a pipe and then waits, at most 30 s, to be killed.
class WorkbookWriter {
 public:
  // The constructor returns only once the child has written its workbook, so a test can look at
  // the folder straight away. The child reports this with one byte through the pipe, and the
  // parent blocks until it arrives.
  WorkbookWriter(const fs::path& temp, bool finish) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      XlsxResultsWorkbook book(nullptr, temp);
      book.Open();
      ProducerRecord record;
      record.name = "ООО Ферма";
      book.WriteRow(record);
      if (finish) book.Finish(true);
      const char ready = 'r';
      // _exit ends the child without running destructors or exit handlers, so it neither cleans up
      // the workbook nor goes on to run the remaining tests as a second test process.
      if (::write(ends[1], &ready, 1) != 1) ::_exit(2);
      // 300 waits of 100 ms make the 30 s, after which a child that nobody killed ends by itself.
      for (int i = 0; i < 300; ++i) std::this_thread::sleep_for(100ms);
      ::_exit(0);
    }
    ::close(ends[1]);
    char ready = 0;
    // The parent has closed its own writing end by now. Otherwise a child that died early would
    // leave this read waiting forever; as it is, the read returns 0 and the constructor throws.
    const bool told = pid_ > 0 && ::read(ends[0], &ready, 1) == 1;
    ::close(ends[0]);
    if (!told) throw std::runtime_error("the writer did not get ready");
  }
  ~WorkbookWriter() { Kill(); }

  void Kill() {
    // Makes a second call harmless, such as the destructor's after a test has called Kill itself.
    // It also matters because kill with -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Waiting makes sure that the child is really gone, along with the locks it held, before the
    // test goes on; it also leaves no zombie behind.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(ResultsFolderTest, AKilledWritersFolderGoesAtTheNextStartButNotWhileItLives) {
  TempFolder temp;
  WorkbookWriter writer(temp.path(), /*finish=*/false);
  const std::vector<fs::path> left = Entries(temp.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(Entries(left[0]).size(), 1u) << "the unfinished workbook";

  // The same folder is tried before and after the kill, so the owner's life is the only thing that
  // differs between the result 0 here and the 1 below.
  EXPECT_EQ(RemoveAbandonedResultsFolders(temp.path()), 0) << "its owner lives";
  EXPECT_EQ(Entries(temp.path()), left);

  writer.Kill();
  EXPECT_EQ(Entries(temp.path()), left) << "SIGKILL leaves the folder behind";
  EXPECT_EQ(RemoveAbandonedResultsFolders(temp.path()), 1);
  EXPECT_TRUE(Entries(temp.path()).empty());
}

TEST(ResultsFolderTest, AFinishedWorkbookOfAKilledInstanceStays) {
  TempFolder temp;
  WorkbookWriter writer(temp.path(), /*finish=*/true);
  writer.Kill();
  const std::vector<fs::path> left = Entries(temp.path());
  ASSERT_EQ(left.size(), 1u);
  const std::vector<fs::path> files = Entries(left[0]);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".xlsx");
  // The owner is dead here too, so it is the finished workbook alone that keeps the folder.
  EXPECT_EQ(RemoveAbandonedResultsFolders(temp.path()), 0);
  EXPECT_EQ(Entries(left[0]), files);
}

TEST(ResultsFolderTest, AFolderLockedInThisProcessStays) {
  TempFolder temp;
  ResultsFolderLock lock;
  // Create returns 0 on success.
  ASSERT_EQ(lock.Create(temp.path()), 0);
  EXPECT_EQ(lock.path().parent_path(), temp.path());
  EXPECT_EQ(fs::status(lock.path()).permissions(), fs::perms::owner_all);
  // The lock must count even when the removal runs in the very process that holds it.
  EXPECT_EQ(RemoveAbandonedResultsFolders(temp.path()), 0);
  EXPECT_TRUE(fs::is_directory(lock.path()));
  // Releasing gives up the lock but leaves the folder in place, which is why the next removal
  // finds one to take.
  lock.Release();
  EXPECT_EQ(RemoveAbandonedResultsFolders(temp.path()), 1);
  EXPECT_FALSE(fs::exists(lock.path()));
}

// Folders made by hand, with no owner: only an empty or unfinished one of this program's
// private folders goes.
TEST(ResultsFolderTest, OnlyAnOwnerlessEmptyOrUnfinishedResultsFolderGoes) {
  struct Case {
    const char* name;
    // Builds the case's folders inside a fresh temporary folder.
    std::function<void(const fs::path& temp)> plant;
    bool removed;
  };
  // The permissions are set separately, because the mode create_directory gives depends on the
  // process's umask.
  const auto privateFolder = [](const fs::path& folder) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
  };
  const auto file = [](const fs::path& path, const char* content) {
    std::ofstream(path) << content;
  };
  // The prefix is followed by exactly six characters; the "another name" case has seven and must
  // be left alone.
  const fs::path ours = "producer-scraper-a1B2c3";
  const Case cases[] = {
      {"empty", [&](const fs::path& t) { privateFolder(t / ours); }, true},
      {"unfinished workbook",
       [&](const fs::path& t) {
         privateFolder(t / ours);
         file(t / ours / "Производители.xlsx.part", "PK\x03\x04");
       },
       true},
      {"finished workbook",
       [&](const fs::path& t) {
         privateFolder(t / ours);
         file(t / ours / "Производители.xlsx", "PK");
       },
       false},
      {"unfinished workbook and something else",
       [&](const fs::path& t) {
         privateFolder(t / ours);
         file(t / ours / "Производители.xlsx.part", "");
         file(t / ours / ".~lock.Производители.xlsx#", "");
       },
       false},
      {"a folder named like a part",
       [&](const fs::path& t) {
         privateFolder(t / ours);
         fs::create_directory(t / ours / "x.part");
       },
       false},
      {"a link named like a part",
       [&](const fs::path& t) {
         privateFolder(t / ours);
         file(t / "target", "keep");
         fs::create_symlink(t / "target", t / ours / "x.part");
       },
       false},
      {"a link named like the folder",
       [&](const fs::path& t) {
         // The link's target is itself private and empty, so only its being a link protects it.
         // Following the link would make it look like a folder to remove.
         privateFolder(t / "elsewhere");
         fs::create_directory_symlink(t / "elsewhere", t / ours);
       },
       false},
      {"not private",
       [&](const fs::path& t) {
         fs::create_directory(t / ours);
         fs::permissions(t / ours, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec);
       },
       false},
      {"another name", [&](const fs::path& t) { privateFolder(t / "producer-scraper-a1B2c3d"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    c.plant(temp.path());
    // Taken after planting and before the removal, so that the folders that must stay can be
    // compared entry by entry.
    const std::vector<fs::path> before = Entries(temp.path());
    std::vector<fs::path> inside;
    // The contents of each folder are noted as well, because a removal could empty a folder and
    // still leave it standing.
    for (const fs::path& entry : before)
      if (fs::is_directory(entry)) {
        for (const fs::path& item : Entries(entry)) inside.push_back(item);
      }
    EXPECT_EQ(RemoveAbandonedResultsFolders(temp.path()), c.removed ? 1 : 0);
    if (c.removed) {
      // symlink_status looks at the entry itself. With plain exists(), a link whose target is gone
      // would pass for removed.
      EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / ours)));
      continue;
    }
    EXPECT_EQ(Entries(temp.path()), before);
    for (const fs::path& item : inside) EXPECT_TRUE(fs::exists(fs::symlink_status(item))) << item;
  }
}

}  // namespace
