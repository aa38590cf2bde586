#include "bench/delaying_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <stdexcept>
#include <string>

#include "tests/support/loopback_address.h"

namespace {

using Clock = std::chrono::steady_clock;

int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void NoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool WriteAll(int fd, const std::string& data) {
  for (std::size_t at = 0; at < data.size();) {
    const ssize_t written = send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
    if (written <= 0) return false;
    at += static_cast<std::size_t>(written);
  }
  return true;
}

// One way of a connection: what the reader took from `from`, held until it is due, then
// written to `to` by the writer; an empty chunk passes the close on. The first chunk is
// not due before `firstNotBefore`.
class Direction {
 public:
  Direction(int from, int to, std::chrono::milliseconds delay, Clock::time_point firstNotBefore)
      : from_(from), to_(to), delay_(delay), firstNotBefore_(firstNotBefore) {}

  void Start() {
    reader_ = std::jthread([this] { Read(); });
    writer_ = std::jthread([this] { Write(); });
  }
  // Ends the writer at once; the reader ends when its socket is shut down.
  void Stop() EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }
  void Join() {
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
  }
  bool Ended() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    return ended_;
  }

 private:
  struct Chunk {
    Clock::time_point due;
    std::string data;  // empty: the close
  };

  void Read() EXCLUDES(mutex_) {
    char buffer[16384];
    for (;;) {
      const ssize_t got = recv(from_, buffer, sizeof buffer, 0);
      Push(got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string());
      if (got <= 0) return;
    }
  }

  void Push(std::string data) EXCLUDES(mutex_) {
    {
      MutexLock lock(mutex_);
      chunks_.push_back({std::max(Clock::now() + delay_, firstNotBefore_), std::move(data)});
      firstNotBefore_ = {};
    }
    changed_.notify_all();
  }

  void Write() EXCLUDES(mutex_) {
    for (;;) {
      Chunk chunk;
      {
        MutexLock lock(mutex_);
        while (!stopping_ && (chunks_.empty() || Clock::now() < chunks_.front().due)) {
          if (chunks_.empty()) {
            changed_.wait(mutex_);
          } else {
            changed_.wait_until(mutex_, chunks_.front().due);
          }
        }
        if (stopping_) break;
        chunk = std::move(chunks_.front());
        chunks_.pop_front();
      }
      if (chunk.data.empty()) {
        shutdown(to_, SHUT_WR);
        break;
      }
      if (!WriteAll(to_, chunk.data)) {
        shutdown(from_, SHUT_RDWR);  // the other side is gone: end this way too
        break;
      }
    }
    MutexLock lock(mutex_);
    ended_ = true;
  }

  const int from_;
  const int to_;
  const std::chrono::milliseconds delay_;
  mutable Mutex mutex_;
  std::condition_variable_any changed_;
  Clock::time_point firstNotBefore_ GUARDED_BY(mutex_);
  std::deque<Chunk> chunks_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool ended_ GUARDED_BY(mutex_) = false;
  std::jthread reader_;
  std::jthread writer_;
};

}  // namespace

// Both ways of one relayed connection, and its two sockets.
class DelayingRelay::Connection {
 public:
  // The client's first data waits the round trip of a TCP handshake over the link first.
  Connection(int client, int target, std::chrono::milliseconds delay)
      : client_(client),
        target_(target),
        up_(client, target, delay, Clock::now() + 3 * delay),
        down_(target, client, delay, {}) {
    up_.Start();
    down_.Start();
  }
  ~Connection() {
    shutdown(client_, SHUT_RDWR);  // ends both readers
    shutdown(target_, SHUT_RDWR);
    up_.Stop();
    down_.Stop();
    up_.Join();
    down_.Join();
    close(client_);
    close(target_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Ended() const { return up_.Ended() && down_.Ended(); }

 private:
  const int client_;
  const int target_;
  Direction up_;
  Direction down_;
};

DelayingRelay::DelayingRelay(int targetPort, std::chrono::milliseconds delay)
    : targetPort_(targetPort), delay_(delay) {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 ||
      bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 64) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listenFd_ >= 0) close(listenFd_);
    throw std::runtime_error("the relay cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::jthread([this](std::stop_token stop) { Accept(stop); });
}

DelayingRelay::~DelayingRelay() {
  acceptor_.request_stop();
  shutdown(listenFd_, SHUT_RDWR);  // wakes accept()
  acceptor_.join();
  close(listenFd_);
  std::list<std::unique_ptr<Connection>> ending;
  {
    MutexLock lock(mutex_);
    ending.swap(connections_);
  }
}

int DelayingRelay::ConnectionCount() const {
  MutexLock lock(mutex_);
  return accepted_;
}

void DelayingRelay::Accept(std::stop_token stop) {
  while (!stop.stop_requested()) {
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stop.stop_requested()) return;
      continue;
    }
    Relay(client);
  }
}

void DelayingRelay::Relay(int client) {
  const int target = ConnectTo(targetPort_);
  if (target < 0) {
    close(client);
    return;
  }
  NoDelay(client);
  NoDelay(target);
  auto connection = std::make_unique<Connection>(client, target, delay_);
  std::list<std::unique_ptr<Connection>> ended;
  MutexLock lock(mutex_);
  ++accepted_;
  for (auto it = connections_.begin(); it != connections_.end();) {
    const auto next = std::next(it);
    if ((*it)->Ended()) ended.splice(ended.end(), connections_, it);
    it = next;
  }
  connections_.push_back(std::move(connection));
}
