// The run's log file: its name, its bytes, replacement, and a clear reason on failure.
#include "scraper/log_file.h"
#include "scraper/tick_counter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/support/temp_folder.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RunLogFileTest, NameCarriesTheSignedTick) {
  EXPECT_EQ(LogFilePath("dir", 1234), std::filesystem::path("dir/log-1234.txt"));
  EXPECT_EQ(LogFilePath("dir", -5), std::filesystem::path("dir/log--5.txt"));
  EXPECT_EQ(WrapTick(2147483647u), 2147483647);
  EXPECT_EQ(WrapTick(2147483648u), -2147483647 - 1);
  EXPECT_EQ(WrapTick(4294967296u + 7u), 7);
}

TEST(RunLogFileTest, EveryLineEndsInCrLfAndAnOldFileIsReplaced) {
  const TempFolder folder("run-log-file");
  const auto path = folder.path() / "log-1.txt";
  std::ofstream(path) << "an older, longer content that must go away entirely\n";
  ASSERT_FALSE(WriteLogFile(path, {"01.02.25 10:00:00: Начинаем", "last"}).has_value());
  EXPECT_EQ(ReadBytes(path), "01.02.25 10:00:00: Начинаем\r\nlast\r\n");
  ASSERT_FALSE(WriteLogFile(path, {}).has_value());
  EXPECT_EQ(ReadBytes(path), "");
}

TEST(RunLogFileTest, FailureGivesTheSystemsReason) {
  const TempFolder folder("run-log-file");
  const auto& dir = folder.path();
  std::ofstream(dir / "file") << "x";
  const auto throughFile = WriteLogFile(dir / "file" / "log-1.txt", {"line"});
  ASSERT_TRUE(throughFile.has_value());
  EXPECT_EQ(*throughFile, std::strerror(ENOTDIR));
  const auto onFolder = WriteLogFile(dir, {"line"});
  ASSERT_TRUE(onFolder.has_value());
  EXPECT_EQ(*onFolder, std::strerror(EISDIR));
}

}  // namespace
