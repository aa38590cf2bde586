// A real HTTP proxy on loopback for the tests: Debian's tinyproxy, started in the
// foreground with a generated configuration on a free port of 127.0.0.1, logging into a
// private folder, and ended by its process id when the object is destroyed.
//
// The constructor throws std::runtime_error when tinyproxy cannot be started or does not
// listen within 5 s.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/temp_folder.h"

class TinyproxyProcess {
 public:
  TinyproxyProcess();
  ~TinyproxyProcess();

  TinyproxyProcess(const TinyproxyProcess&) = delete;
  TinyproxyProcess& operator=(const TinyproxyProcess&) = delete;

  int Port() const { return port_; }
  std::string Log() const;  // what tinyproxy logged so far

 private:
  void Stop();

  TempFolder folder_{"fetch-tinyproxy"};  // outlives the process, which logs into it
  int port_ = 0;
  pid_t pid_ = -1;
};

// A TCP port of 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();
