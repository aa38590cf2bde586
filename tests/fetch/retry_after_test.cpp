// Retry-After values: delay seconds and the three HTTP date forms become the wait they
// ask for; anything else gives none.
#include "fetch/retry_after.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using std::chrono::seconds;

// 1994-11-06 08:47:37 UTC, two minutes before the dates of the cases.
const auto kNow = std::chrono::system_clock::from_time_t(784111657);

// No `wait` means that the value is rejected, while a wait of zero seconds is an accepted value.
struct RetryAfterCase {
  const char* name;
  std::string value;
  std::optional<seconds> wait;
};

class RetryAfter : public testing::TestWithParam<RetryAfterCase> {};

// The current time is passed in, so the date cases do not depend on the real clock. The square
// brackets make blanks in a failing value visible.
TEST_P(RetryAfter, GivesTheWaitItAsksFor) {
  const RetryAfterCase& c = GetParam();
  EXPECT_EQ(ParseRetryAfter(c.value, kNow), c.wait) << "[" << c.value << "]";
}

// The three date forms name the same instant, 08:49:37, which is 120 seconds after kNow; the
// two-digit year 94 has to be read as 1994. A date already past gives zero, not a negative wait.
// The 23-digit delay and the year 9999 both stop at 2147483648, which is 2 to the power 31. A
// number must fill the whole value apart from blanks around it: "12abc" gives nothing instead of
// 12.
INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfter,
    testing::Values(
        RetryAfterCase{"DelaySeconds", "120", seconds(120)},
        RetryAfterCase{"Zero", "0", seconds(0)},
        RetryAfterCase{"LeadingZeros", "007", seconds(7)},
        RetryAfterCase{"Blanks", " \t30 ", seconds(30)},
        RetryAfterCase{"HugeDelaySaturates", "99999999999999999999999", seconds(2147483648)},
        RetryAfterCase{"ImfDate", "Sun, 06 Nov 1994 08:49:37 GMT", seconds(120)},
        RetryAfterCase{"Rfc850Date", "Sunday, 06-Nov-94 08:49:37 GMT", seconds(120)},
        RetryAfterCase{"AsctimeDate", "Sun Nov  6 08:49:37 1994", seconds(120)},
        RetryAfterCase{"PastDate", "Sat, 05 Nov 1994 08:49:37 GMT", seconds(0)},
        RetryAfterCase{"FarDate", "Fri, 31 Dec 9999 23:59:59 GMT", seconds(2147483648)},
        RetryAfterCase{"Empty", "", std::nullopt},
        RetryAfterCase{"OnlyBlanks", "  ", std::nullopt},
        RetryAfterCase{"Negative", "-5", std::nullopt},
        RetryAfterCase{"Fraction", "1.5", std::nullopt},
        RetryAfterCase{"DigitsThenText", "12abc", std::nullopt},
        RetryAfterCase{"Hex", "0x10", std::nullopt},
        RetryAfterCase{"Words", "tomorrow", std::nullopt},
        RetryAfterCase{"ImpossibleDay", "Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
        RetryAfterCase{"ImpossibleHour", "Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt}),
    [](const testing::TestParamInfo<RetryAfterCase>& testCase) { return testCase.param.name; });

}  // namespace
