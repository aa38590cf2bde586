// What one page fetch came to, as its worker hands it over once it has ended: a plain
// value, owned by whoever holds it.
#pragma once

#include <string>

struct FetchOutcome {
  int result = 0;          // 1: the page is complete (its body holds "</html>"); -1: failed
  std::string html;        // the last complete response's body, byte for byte (the page)
  std::string statusText;  // "успешно", or "ERROR_" and the reason of the last failure
  std::string url;         // the address fetched, exactly as given
  long httpStatus = 0;     // the final HTTP status of the last attempt; 0 when none arrived
  std::string proxy;       // the first line of proxy.txt as the worker read it
};
