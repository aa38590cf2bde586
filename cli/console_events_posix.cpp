// ConsoleEvents on POSIX: two non-blocking pipes watched with poll(2), and sigaction(2).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

#include "cli/console_events.h"

namespace {

constexpr std::array<int, 2> kSignals = {SIGINT, SIGTERM};

std::atomic<int> signalPipe{-1};  // the write end, for the handler

extern "C" void NoteSignal(int signal) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  const int fd = signalPipe.load();
  if (fd >= 0 && ::write(fd, &number, 1) < 0) {
    // A full pipe holds enough signals already; nothing else can be done in a handler.
  }
  errno = savedErrno;
}

void MakePipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("Не удалось подготовить ожидание событий выгрузки");
  readEnd = ends[0];
  writeEnd = ends[1];
}

// Empties a pipe; the number of bytes it held.
int Drain(int fd) {
  int count = 0;
  unsigned char bytes[64];
  for (ssize_t got; (got = ::read(fd, bytes, sizeof bytes)) > 0;) count += static_cast<int>(got);
  return count;
}

}  // namespace

struct ConsoleEvents::Saved {
  std::array<struct sigaction, kSignals.size()> actions{};
};

ConsoleEvents::ConsoleEvents() : saved_(std::make_unique<Saved>()) {
  MakePipe(wakeRead_, wakeWrite_);
  try {
    MakePipe(signalRead_, signalWrite_);
  } catch (...) {
    ::close(wakeRead_);
    ::close(wakeWrite_);
    throw;
  }
  signalPipe.store(signalWrite_);
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &saved_->actions[i]);
    if (saved_->actions[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
  }
}

ConsoleEvents::~ConsoleEvents() {
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &saved_->actions[i], nullptr);
  signalPipe.store(-1);
  for (const int fd : {wakeRead_, wakeWrite_, signalRead_, signalWrite_}) ::close(fd);
}

void ConsoleEvents::Wake() {
  const unsigned char byte = 1;
  if (::write(wakeWrite_, &byte, 1) < 0) {
    // A full pipe already wakes the main thread.
  }
}

ConsoleEvents::Arrived ConsoleEvents::Wait(std::chrono::milliseconds timeout) {
  std::array<pollfd, 2> fds{};
  fds[0] = {wakeRead_, POLLIN, 0};
  fds[1] = {signalRead_, POLLIN, 0};
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
  Arrived arrived;
  if (ready <= 0) return arrived;  // the time has passed, or a signal cut it short
  arrived.woken = Drain(wakeRead_) > 0;
  arrived.signals = Drain(signalRead_);
  return arrived;
}
