// The run's log file: its name, its bytes, that it is always created new (never through
// a link, never over a file, the next tick's name when its own is taken), and a clear
// reason on failure, with a file that could not be written completely removed.
#include "scraper/log_file.h"
#include "scraper/run_ending.h"
#include "scraper/tick_counter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Reason(int error) { return std::strerror(error); }

TEST(RunLogFileTest, NameCarriesTheSignedTick) {
  EXPECT_EQ(LogFilePath("dir", 1234), fs::path("dir/log-1234.txt"));
  EXPECT_EQ(LogFilePath("dir", -5), fs::path("dir/log--5.txt"));
  EXPECT_EQ(WrapTick(2147483647u), 2147483647);
  EXPECT_EQ(WrapTick(2147483648u), -2147483647 - 1);
  EXPECT_EQ(WrapTick(4294967296u + 7u), 7);
}

TEST(RunLogFileTest, EveryLineEndsInCrLfInANewFileReadableByOthers) {
  const TempFolder folder("run-log-file");
  const fs::path& dir = folder.path();
  const mode_t oldMask = ::umask(022);
  const auto written = WriteLogFile(dir / "log-1.txt", {"01.02.25 10:00:00: Начинаем", "last"});
  const auto empty = WriteLogFile(dir / "log-2.txt", {});
  ::umask(oldMask);
  ASSERT_FALSE(written.has_value()) << *written;
  ASSERT_FALSE(empty.has_value()) << *empty;
  EXPECT_EQ(ReadBytes(dir / "log-1.txt"), "01.02.25 10:00:00: Начинаем\r\nlast\r\n");
  EXPECT_EQ(ReadBytes(dir / "log-2.txt"), "");
  EXPECT_EQ(fs::status(dir / "log-1.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// Whatever already stands at the log file's path stays as it was, and the reason is named.
TEST(RunLogFileTest, WhatStandsAtThePathIsLeftAloneAndTheReasonNamed) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& dir)> plant;  // returns the log file's path
    int reason;
    std::function<void(const fs::path& dir)> unchanged;
  };
  const Case cases[] = {
      {"older file",
       [](const fs::path& dir) {
         std::ofstream(dir / "log-1.txt") << "older content";
         return dir / "log-1.txt";
       },
       EEXIST,
       [](const fs::path& dir) { EXPECT_EQ(ReadBytes(dir / "log-1.txt"), "older content"); }},
      {"link to a file",
       [](const fs::path& dir) {
         std::ofstream(dir / "victim") << "keep me";
         fs::create_symlink(dir / "victim", dir / "log-1.txt");
         return dir / "log-1.txt";
       },
       EEXIST,
       [](const fs::path& dir) {
         EXPECT_EQ(ReadBytes(dir / "victim"), "keep me");
         EXPECT_TRUE(fs::is_symlink(dir / "log-1.txt"));
       }},
      {"dangling link",
       [](const fs::path& dir) {
         fs::create_symlink(dir / "planted", dir / "log-1.txt");
         return dir / "log-1.txt";
       },
       EEXIST, [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "planted")); }},
      {"folder",
       [](const fs::path& dir) {
         fs::create_directory(dir / "log-1.txt");
         return dir / "log-1.txt";
       },
       EEXIST, [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir / "log-1.txt")); }},
      {"regular file as folder",
       [](const fs::path& dir) {
         std::ofstream(dir / "file") << "x";
         return dir / "file" / "log-1.txt";
       },
       ENOTDIR, [](const fs::path& dir) { EXPECT_EQ(ReadBytes(dir / "file"), "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder("run-log-file");
    const fs::path& dir = folder.path();
    const fs::path path = c.plant(dir);
    const auto failure = WriteLogFile(path, {"line"});
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, Reason(c.reason));
    c.unchanged(dir);
  }
}

// Holds the process's file size limit at `bytes` (with SIGXFSZ ignored, so a write past it
// fails with EFBIG) until it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST(RunLogFileTest, AFileThatCouldNotBeWrittenCompletelyIsRemoved) {
  // 0: the first write fails; 10: a short write, then a failing one.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{10}}) {
    SCOPED_TRACE(limit);
    const TempFolder folder("run-log-file");
    const fs::path& dir = folder.path();
    std::optional<std::string> failure;
    {
      const FileSizeLimit held(limit);
      failure = WriteLogFile(dir / "log-1.txt", {"01.02.25 10:00:00: a line longer than ten bytes"});
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, Reason(EFBIG) + "; неполный файл удалён");
    EXPECT_FALSE(fs::exists(dir / "log-1.txt"));
  }
}

}  // namespace

namespace {

// Two runs that end in the same millisecond (two instances in one folder) keep both logs:
// the second takes the next tick's name; each end line names its own file.
TEST(RunLogFileTest, RunsEndingInTheSameMillisecondKeepBothLogs) {
  const TempFolder folder("run-log-file");
  std::ofstream(folder.path() / "log-41.txt") << "of another program";
  RunLog first;
  RunLog second;
  first.Add("первый");
  second.Add("второй");
  EndWithLogFile(first, folder.path(), 41);
  EndWithLogFile(second, folder.path(), 41);

  EXPECT_EQ(ReadBytes(folder.path() / "log-41.txt"), "of another program");
  const RunLog* logs[] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    const fs::path file = folder.path() / ("log-" + std::to_string(42 + i) + ".txt");
    const std::vector<std::string> lines = logs[i]->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with(": Работа завершена, лог записан в " + file.string())) << lines[1];
    EXPECT_EQ(ReadBytes(file), lines[0] + "\r\n" + lines[1] + "\r\n");
  }
}

}  // namespace
