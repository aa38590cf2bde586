// TerminationSignals on POSIX: a SignalPipe whose read end a QSocketNotifier watches.
#include <signal.h>

#include <QSocketNotifier>

#include "app/signal_pipe.h"
#include "app/window/termination_signals.h"

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)),
      pipe_(std::make_unique<SignalPipe>(std::vector<int>{SIGTERM, SIGINT, SIGHUP}, true)) {
  notifier_ = std::make_unique<QSocketNotifier>(pipe_->ReadEnd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
}

TerminationSignals::~TerminationSignals() {
  // The notifier goes before the pipe, so that it never watches a read end that is gone.
  notifier_.reset();
  pipe_.reset();
}

void TerminationSignals::OnReadable() {
  if (pipe_->Drain() == 0) return;
  // Set before the callback, so that code run by onSignal_ already sees Received() return true.
  received_ = true;
  if (onSignal_) onSignal_();
}
