// The local catalog server in a child process, for benchmarks that measure only their own
// process's CPU time and memory. The child is forked before the caller starts threads of
// its own and is ended (by its process id) when this object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/catalog_server/catalog_test_server.h"

class CatalogServerProcess {
 public:
  // `faults`: served for their targets as CatalogTestServer::SetFault serves them.
  explicit CatalogServerProcess(const std::map<std::string, std::string>& pages,
                                const std::map<std::string, Fault>& faults = {}) {
    int toParent[2];
    if (pipe(toParent) != 0) std::abort();
    pid_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      close(toParent[0]);
      CatalogTestServer server;
      server.SetPages(pages);
      for (const auto& [target, fault] : faults) server.SetFault(target, fault);
      const int port = server.Port();
      if (write(toParent[1], &port, sizeof port) != sizeof port) _exit(1);
      pause();
      _exit(0);
    }
    close(toParent[1]);
    if (read(toParent[0], &port_, sizeof port_) != sizeof port_) std::abort();
    close(toParent[0]);
  }
  ~CatalogServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  CatalogServerProcess(const CatalogServerProcess&) = delete;
  CatalogServerProcess& operator=(const CatalogServerProcess&) = delete;

  int Port() const { return port_; }
  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};
