/*
 * Turns the header value into a wait in whole seconds, trying it as a plain number first and as a
 * date only when that fails. The order matters: libcurl's date parser also accepts some all-digit
 * text, such as eight digits read as year, month and day. Both ways are held between zero and
 * kLongestDelay.
 */
#include "fetch/retry_after.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>

namespace {

// Larger delays are taken as this one, as caches do with oversized delta seconds.
constexpr std::chrono::seconds::rep kLongestDelay = std::chrono::seconds::rep{1} << 31;

std::string_view WithoutBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::chrono::seconds> DelaySeconds(std::string_view digits) {
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                     [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::chrono::seconds::rep seconds = 0;
  for (char digit : digits) {
    // Capping at each step keeps the next product within ten times 2^31, so no number of digits
    // can overflow. For "3000000000" the ninth digit gives 300000000 and the tenth would pass the
    // cap, so the result is 2^31.
    seconds = std::min(kLongestDelay, seconds * 10 + (digit - '0'));
  }
  return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                    std::chrono::system_clock::time_point now) {
  value = WithoutBlanks(value);
  if (auto delay = DelaySeconds(value)) return delay;
  if (value.empty()) return std::nullopt;
  // curl_getdate needs a terminated string, which a string_view does not promise.
  const std::string date(value);
  const time_t moment = curl_getdate(date.c_str(), nullptr);
  if (moment == -1) return std::nullopt;
  // In whole seconds: a far date would overflow the clock's finer ticks.
  using Seconds = std::chrono::seconds::rep;
  const Seconds left = static_cast<Seconds>(moment) -
                       static_cast<Seconds>(std::chrono::system_clock::to_time_t(now));
  // With now at 100, a date at 160 gives 60; one at 40 gives -60, raised to 0.
  return std::chrono::seconds(std::clamp<Seconds>(left, 0, kLongestDelay));
}
