// How often the page fetch worker tries a page and how long it pauses after a failed
// attempt. A 404 or 410 is an answer that the page is not there: such an attempt is the
// last once it is the third. Every other failure is tried `attempts` times. Each attempt
// is judged by its own final status, so a page that answers 404 and then 200 is fetched.
// A 429 or 503 with Retry-After waits as long as the server asks before the next
// attempt, never shorter than the retry pause nor longer than `longestRetryAfter`.
//
// Pure functions, callable from any thread.
#pragma once

#include <chrono>
#include <optional>

#include "fetch/fetch_config.h"

// Whether attempt number `attempt` (from 1), failed with the final status `status` (0
// when no response arrived), is the page's last.
bool IsLastAttempt(int attempt, long status, const FetchTimings& timings);

// The pause after a failed attempt: the retry pause after the last one; before another,
// the wait the server asked for (`retryAfter`), bounded as above, or else the retry pause.
std::chrono::milliseconds PauseAfterFailure(bool lastAttempt,
                                            std::optional<std::chrono::seconds> retryAfter,
                                            const FetchTimings& timings);
