// Retry-After on any value and any clock reading: a wait, when there is one, lies between
// zero and 2^31 seconds; blanks around the value change nothing; delay seconds give their
// number, saturated, whatever the clock says; a value without a digit gives no wait (a date
// has a day and a year); a date's wait follows the clock second by second until it
// saturates or reaches zero. And a moment written in each of the three date forms gives the
// distance to it from the clock, computed here with the calendar of <chrono>, clamped.
//
// Input: four bytes of the clock in whole seconds since 1970 and eight bytes of a moment
// (both little-endian), then the value. The moment is taken into the years 1583 to 9999:
// the four-digit years from the first whole Gregorian year, where libcurl's date reader
// begins. The form with a two-digit year is tried for the years 1971 to 2068 only, which
// every usual reading of such a year (a century window) puts in the same century.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fetch/retry_after.h"

namespace {

using std::chrono::seconds;
using Seconds = seconds::rep;
using Wait = std::optional<seconds>;

constexpr Seconds kLongest = Seconds{1} << 31;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::uint64_t LittleEndian(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

std::chrono::system_clock::time_point At(Seconds sinceEpoch) {
  return std::chrono::system_clock::time_point(seconds(sinceEpoch));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view WithoutBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Delay seconds read from their digits: more than ten significant digits, or ten that
// spell more than 2^31, saturate.
Seconds DelayFromDigits(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  digits.remove_prefix(first);
  if (digits.size() > 10) return kLongest;
  return std::min<Seconds>(kLongest, std::stoll(std::string(digits)));
}

void CheckValue(std::string_view value, Seconds now) {
  const Wait wait = ParseRetryAfter(value, At(now));
  if (wait) Check(wait->count() >= 0 && wait->count() <= kLongest);
  Check(ParseRetryAfter(" \t" + std::string(value) + "\t ", At(now)) == wait);

  const std::string_view core = WithoutBlanks(value);
  if (!core.empty() && std::all_of(core.begin(), core.end(), IsDigit)) {
    Check(wait == seconds(DelayFromDigits(core)));
    Check(ParseRetryAfter(value, At(now + 86400)) == wait);
    return;
  }
  if (std::none_of(value.begin(), value.end(), IsDigit)) Check(!wait);
  if (!wait || wait->count() == 0 || wait->count() == kLongest) return;
  for (const Seconds step : {Seconds{1}, Seconds{86400}}) {
    Check(ParseRetryAfter(value, At(now + step)) ==
          seconds(std::max<Seconds>(0, wait->count() - step)));
    Check(ParseRetryAfter(value, At(now - step)) ==
          seconds(std::min(kLongest, wait->count() + step)));
  }
}

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void CheckDates(Seconds moment, Seconds now) {
  using namespace std::chrono;
  const sys_seconds at{seconds(moment)};
  const sys_days day = floor<days>(at);
  const year_month_day date(day);
  const hh_mm_ss time(at - day);
  const unsigned wday = weekday(day).c_encoding();
  const int y = static_cast<int>(date.year());
  const unsigned m = static_cast<unsigned>(date.month()), d = static_cast<unsigned>(date.day());
  const int hh = static_cast<int>(time.hours().count()),
            mm = static_cast<int>(time.minutes().count());
  const int ss = static_cast<int>(time.seconds().count());

  char text[64];
  const Wait expected = seconds(std::clamp<Seconds>(moment - now, 0, kLongest));
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[wday], d,
                kMonths[m - 1], y, hh, mm, ss);
  Check(ParseRetryAfter(text, At(now)) == expected);
  std::snprintf(text, sizeof text, "%s %s %2u %02d:%02d:%02d %04d", kDays[wday], kMonths[m - 1], d,
                hh, mm, ss, y);
  Check(ParseRetryAfter(text, At(now)) == expected);
  if (y < 1971 || y > 2068) return;
  std::snprintf(text, sizeof text, "%s, %02u-%s-%02d %02d:%02d:%02d GMT", kLongDays[wday], d,
                kMonths[m - 1], y % 100, hh, mm, ss);
  Check(ParseRetryAfter(text, At(now)) == expected);
}

// 1583-01-01 and 9999-12-31 23:59:59 in seconds since 1970.
constexpr Seconds kEarliestMoment = -12212553600;
constexpr Seconds kLatestMoment = 253402300799;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  const auto now = static_cast<Seconds>(LittleEndian(data, 4));
  const std::uint64_t span = kLatestMoment - kEarliestMoment + 1;
  const Seconds moment = kEarliestMoment + static_cast<Seconds>(LittleEndian(data + 4, 8) % span);
  CheckValue(std::string_view(reinterpret_cast<const char*>(data) + 12, size - 12), now);
  CheckDates(moment, now);
  return 0;
}
