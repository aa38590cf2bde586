// libcurl's process-wide set-up. The program entry and every test main create exactly
// one CurlGlobal before any thread starts and keep it until every thread that uses
// libcurl has ended; creating it throws std::runtime_error when libcurl cannot start.
#pragma once

class CurlGlobal {
 public:
  CurlGlobal();
  ~CurlGlobal();

  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};
