// The fetch set-up of the tests: the test client certificate and key, the test CA as the
// extra trusted CA, no proxy file, and short timings.
#pragma once

#include "fetch/fetch_config.h"
#include "tests/support/test_certs.h"

inline FetchConfig TestFetchConfig() {
  FetchConfig config = TestClientFetchConfig();
  config.timings.attempts = 3;
  config.timings.retryPause = std::chrono::milliseconds(30);
  config.timings.finalWait = std::chrono::milliseconds(100);
  config.timings.noDataTimeout = std::chrono::seconds(1);
  config.timings.connectTimeout = std::chrono::seconds(10);
  return config;
}
