// A TCP relay on 127.0.0.1 for the benchmarks: a far link in front of a local server.
// Every chunk it reads from one side is passed on to the other `delay` after it arrived,
// in order, both ways; a side's close is passed on the same way. A TCP handshake with the
// relay itself is not delayed, but a connection's first data from the client reaches the
// target no sooner than three delays after it connected: as over a far link, where the
// client sends only once the handshake's round trip is over. So a new connection costs
// the TCP handshake's round trip, the TLS handshake's and the request's. Loopback only.
//
// Threads: the relay accepts on a thread of its own and relays each connection on four
// (a reader and a writer each way); its members may be called from any thread.
// Ownership: it owns every socket and thread it makes; the destructor stops accepting,
// ends every connection and waits for its threads. Errors: the constructor throws
// std::runtime_error when it cannot listen; a connection whose target refuses is closed.
#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>

#include "base/thread_safety.h"

class DelayingRelay {
 public:
  DelayingRelay(int targetPort, std::chrono::milliseconds delay);
  ~DelayingRelay();

  DelayingRelay(const DelayingRelay&) = delete;
  DelayingRelay& operator=(const DelayingRelay&) = delete;

  int Port() const { return port_; }
  int ConnectionCount() const EXCLUDES(mutex_);  // connections accepted so far

 private:
  class Connection;
  void Accept(std::stop_token stop) EXCLUDES(mutex_);
  void Relay(int clientFd) EXCLUDES(mutex_);

  const int targetPort_;
  const std::chrono::milliseconds delay_;
  int listenFd_ = -1;
  int port_ = 0;
  mutable Mutex mutex_;
  std::list<std::unique_ptr<Connection>> connections_ GUARDED_BY(mutex_);
  int accepted_ GUARDED_BY(mutex_) = 0;
  std::jthread acceptor_;
};
