// The time stamp at the start of every log line: the user's short date ("%x" of the
// LC_TIME locale named by the environment), a blank, and the time as "%H:%M:%S", in local
// time, without a zone. Where the environment's locale cannot be loaded (unset, or not
// installed), the C locale serves.
//
// Contract: callable from any thread. The environment's locale is loaded once, at the
// first call; later changes of the environment are not seen.
#pragma once

#include <ctime>
#include <string>

std::string FormatLogTimestamp();
std::string FormatLogTimestamp(std::time_t time);
// The same with the locale named `localeName` ("" names the environment's), loaded for
// this call; the C locale where it cannot be loaded.
std::string FormatLogTimestampInLocale(std::time_t time, const std::string& localeName);
