// The system's error texts: the same as strerror's, and each caller gets its own even
// when many threads ask at once (strerror may share one buffer between them).
#include "text/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SystemErrorText, IsTheSystemsTextForTheNumber) {
  for (const int error : {ENOENT, ENOTDIR, EISDIR, EACCES, ENOSPC}) {
    EXPECT_EQ(SystemErrorText(error), std::strerror(error)) << error;
  }
  EXPECT_EQ(SystemErrorText(123456), "Unknown error 123456");
}

TEST(SystemErrorText, ThreadsAskingAtOnceEachGetTheirOwnText) {
  std::vector<std::string> wrong(8);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([t, &wrong] {
        const int error = 200000 + t;  // unknown numbers: the text is made for each call
        const std::string expected = "Unknown error " + std::to_string(error);
        for (int i = 0; i < 2000; ++i) {
          const std::string text = SystemErrorText(error);
          if (text != expected) wrong[static_cast<std::size_t>(t)] = text;
        }
      });
    }
  }
  for (const std::string& text : wrong) EXPECT_EQ(text, "");
}

}  // namespace
