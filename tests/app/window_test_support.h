// Helpers for the window tests: a watcher that finds the next modal message box, records
// what it shows and closes it; and the tests' temporary folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/window/main_window.h"
#include "tests/support/temp_folder.h"

struct SeenMessageBox {
  std::string title;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QRect frame;
};

// Polls every 10 ms, at most 3 s, for a modal QMessageBox; records and closes the first.
// Create it just before the call that shows the box; read seen() after that call.
class MessageBoxCloser {
 public:
  MessageBoxCloser() { Poll(seen_, 300); }
  const std::optional<SeenMessageBox>& seen() const { return *seen_; }

 private:
  using Seen = std::shared_ptr<std::optional<SeenMessageBox>>;

  static void Poll(const Seen& seen, int triesLeft) {
    std::weak_ptr<std::optional<SeenMessageBox>> weak = seen;
    QTimer::singleShot(10, [weak, triesLeft] {
      Seen alive = weak.lock();
      if (!alive) return;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *alive = SeenMessageBox{box->windowTitle().toStdString(), box->text().toStdString(),
                                box->icon(), box->standardButtons(), box->frameGeometry()};
        box->done(QMessageBox::Ok);
      } else if (triesLeft > 1) {
        Poll(alive, triesLeft - 1);
      }
    });
  }

  Seen seen_ = std::make_shared<std::optional<SeenMessageBox>>();
};
