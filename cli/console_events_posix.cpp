// ConsoleEvents on POSIX: a non-blocking wake pipe and the SignalPipe, watched with poll(2).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

#include "cli/console_events.h"

ConsoleEvents::ConsoleEvents() {
  int ends[2];
  // Non-blocking at both ends: Wake must not stall its caller on a full pipe, and the reading loop
  // in Wait ends when the pipe is empty.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("Не удалось подготовить ожидание событий выгрузки");
  wakeRead_ = ends[0];
  wakeWrite_ = ends[1];
  // The destructor does not run when a constructor throws, so both ends are closed here.
  try {
    signals_ = std::make_unique<SignalPipe>(std::vector<int>{SIGINT, SIGTERM, SIGHUP}, false);
  } catch (...) {
    ::close(wakeRead_);
    ::close(wakeWrite_);
    throw;
  }
}

ConsoleEvents::~ConsoleEvents() {
  signals_.reset();
  ::close(wakeRead_);
  ::close(wakeWrite_);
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
  fds[1] = {signals_->ReadEnd(), POLLIN, 0};
  Arrived arrived;
  // poll takes an int: milliseconds::max() becomes -1, and a negative timeout becomes 0.
  const int limit = timeout.count() > std::numeric_limits<int>::max()
                        ? -1  // no limit
                        : static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
  // A signal can interrupt poll, which then returns -1; its number stays in the pipe for the next
  // Wait.
  if (::poll(fds.data(), fds.size(), limit) <= 0) return arrived;
  unsigned char bytes[64];
  while (::read(wakeRead_, bytes, sizeof bytes) > 0) arrived.woken = true;
  // Wakes merge into one flag, while signals are counted.
  arrived.signals = signals_->Drain();
  return arrived;
}
