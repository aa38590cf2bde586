// TerminationSignals on POSIX: sigaction with SA_RESETHAND, and a non-blocking pipe
// watched by a QSocketNotifier.
#include "app/window/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <QSocketNotifier>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> signalPipe{-1};  // the write end, for the handler

extern "C" void NoteSignal(int signal) {
  const int savedErrno = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  const int fd = signalPipe.load();
  if (fd >= 0 && ::write(fd, &number, 1) < 0) {
    // A full pipe already holds a request; nothing else can be done in a handler.
  }
  errno = savedErrno;
}

}  // namespace

struct TerminationSignals::SavedActions {
  std::array<struct sigaction, kSignals.size()> actions{};
};

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)), saved_(std::make_unique<SavedActions>()) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("Не удалось подготовить обработку сигналов завершения");
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  signalPipe.store(writeEnd_);
  notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });

  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &saved_->actions[i]);
    // A signal the program was started to ignore (nohup) stays ignored.
    if (saved_->actions[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
  }
}

TerminationSignals::~TerminationSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &saved_->actions[i], nullptr);
  signalPipe.store(-1);
  notifier_.reset();
  ::close(writeEnd_);
  ::close(readEnd_);
}

void TerminationSignals::OnReadable() {
  unsigned char numbers[16];
  bool any = false;
  while (::read(readEnd_, numbers, sizeof numbers) > 0) any = true;
  if (!any) return;
  received_ = true;
  if (onSignal_) onSignal_();
}
