// The log time stamp: the short date, a blank and the time, in the C locale where the
// environment's cannot be loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "base/log_timestamp.h"

namespace {

class LogTimestamp : public testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    if (zone != nullptr) savedZone_ = zone;
    hadZone_ = zone != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool hadZone_ = false;
  std::string savedZone_;
};

TEST_F(LogTimestamp, FallsBackToTheCLocale) {
  const std::time_t moment = 1700000000;  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(FormatLogTimestampInLocale(moment, "xx_XX.NOT-INSTALLED"), "11/14/23 22:13:20");
  EXPECT_EQ(FormatLogTimestampInLocale(moment, "C"), "11/14/23 22:13:20");
}

TEST_F(LogTimestamp, HasTheShortDateABlankAndTheTime) {
  const std::string stamp = FormatLogTimestamp();
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\S+ \d\d:\d\d:\d\d)"))) << stamp;
  EXPECT_EQ(FormatLogTimestamp(0).substr(FormatLogTimestamp(0).size() - 8), "00:00:00");
}

}  // namespace
