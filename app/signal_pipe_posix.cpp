// SignalPipe on POSIX: sigaction(2), and a non-blocking pipe.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "app/signal_pipe.h"

namespace {

// A signal handler gets no context argument, so it finds the pipe through this global; -1 means
// that no object is listening.
std::atomic<int> signalPipe{-1};  // the write end, for the handler

extern "C" void NoteSignal(int signal) {
  // The handler can interrupt code that is about to read errno, and write may change it.
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  const int fd = signalPipe.load();
  if (fd >= 0 && ::write(fd, &number, 1) < 0) {
    // A full pipe holds a request already; nothing else can be done in a handler.
  }
  errno = savedErrno;
}

}  // namespace

struct SignalPipe::Saved {
  std::vector<std::pair<int, struct sigaction>> actions;  // each signal's earlier action
};

SignalPipe::SignalPipe(std::vector<int> handled, bool defaultAfterFirst)
    : saved_(std::make_unique<Saved>()) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("Не удалось подготовить обработку сигналов завершения");
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  // Set before any handler is installed, so that the first signal already finds the pipe.
  signalPipe.store(writeEnd_);

  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  auto flags = static_cast<unsigned>(SA_RESTART);
  if (defaultAfterFirst) flags |= static_cast<unsigned>(SA_RESETHAND);
  action.sa_flags = static_cast<int>(flags);
  for (const int signal : handled) {
    struct sigaction earlier {};
    ::sigaction(signal, nullptr, &earlier);
    saved_->actions.emplace_back(signal, earlier);
    // An ignored signal is recorded too, but putting its action back changes nothing.
    if (earlier.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
  }
}

SignalPipe::~SignalPipe() {
  // Handlers go back before the pipe closes; otherwise a signal could write to a closed descriptor
  // number.
  for (const auto& [signal, earlier] : saved_->actions) ::sigaction(signal, &earlier, nullptr);
  signalPipe.store(-1);
  ::close(writeEnd_);
  ::close(readEnd_);
}

int SignalPipe::Drain() {
  int count = 0;
  unsigned char numbers[64];
  // One byte stands for one signal, and the non-blocking read fails once the pipe is empty. With
  // 70 waiting, the reads give 64 and 6, then -1 ends the loop.
  for (ssize_t got; (got = ::read(readEnd_, numbers, sizeof numbers)) > 0;)
    count += static_cast<int>(got);
  return count;
}
