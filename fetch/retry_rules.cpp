/*
 * Decides from the arguments alone whether to try again and how long to pause first.
 */
#include "fetch/retry_rules.h"

#include <algorithm>

namespace {

constexpr int kAttemptsWhenNotThere = 3;

bool NotThere(long status) { return status == 404 || status == 410; }

}  // namespace

bool IsLastAttempt(int attempt, long status, const FetchTimings& timings) {
  // A setting of zero or less still allows one attempt. With 5 attempts a 404 ends at the third
  // and a 503 at the fifth; with 2, both end at the second.
  const int attempts = std::max(1, timings.attempts);
  return attempt >= (NotThere(status) ? std::min(attempts, kAttemptsWhenNotThere) : attempts);
}

std::chrono::milliseconds PauseAfterFailure(bool lastAttempt,
                                            std::optional<std::chrono::seconds> retryAfter,
                                            const FetchTimings& timings) {
  if (lastAttempt || !retryAfter) return timings.retryPause;
  // std::clamp needs its lower bound not above the upper one, so a longestRetryAfter below the
  // retry pause is raised to it. With 5 s and 60 s as bounds, 120 s becomes 60 s and 1 s becomes 5
  // s.
  const std::chrono::milliseconds longest = std::max(timings.retryPause, timings.longestRetryAfter);
  // A Retry-After is at most 2^31 s, which milliseconds hold.
  return std::clamp(std::chrono::milliseconds(*retryAfter), timings.retryPause, longest);
}
