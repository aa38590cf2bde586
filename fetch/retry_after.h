// The value of a Retry-After header field: how long the server asks the client to wait
// before its next request, given as delay seconds ("120") or as an HTTP date (all three
// forms, "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994").
//
// Pure function, callable from any thread. A value that is neither form gives no duration;
// a date that has passed gives zero; a delay too large to hold saturates at 2^31 seconds.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value,
                                                    std::chrono::system_clock::time_point now);
