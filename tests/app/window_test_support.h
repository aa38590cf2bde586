// Helpers for the window tests: a session for windows that start no run, a watcher that
// finds the next modal message box, records what it shows and closes it, the handling of
// the window's events until something holds, and the log's lines and files.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/program_session.h"
#include "app/window/main_window.h"
#include "tests/support/fake_opener.h"
#include "tests/support/temp_folder.h"

// A session on `folders`, for a window whose test starts no run (it has a site, so the
// first show asks for none).
inline std::unique_ptr<ProgramSession> QuietSession(const ProgramFolders& folders) {
  RunSetup runs;
  runs.baseUrl = "https://127.0.0.1:1";
  return std::make_unique<ProgramSession>(folders, std::move(runs), nullptr);
}

// The set-up of a window on a session that makes no run (its folder has no categories,
// and the tests that use it click no start); the session outlives every window of the
// test program.
inline MainFormSetup NoRunSetup() {
  static const TempFolder folder;
  static const std::unique_ptr<ProgramSession> session =
      QuietSession(PortableFolders(folder.path()));
  return {"catalog.test", session.get(), nullptr};
}

struct SeenMessageBox {
  std::string title;
  std::string text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QRect frame;
  std::vector<std::string> buttonTexts;  // in the box's order
  std::string defaultButton;             // its text; empty when there is none
};

// Polls every 10 ms, at most 3 s, for a modal QMessageBox; records the first and closes
// it with `answer`: a click on that button when the box has it, else as the box's result.
// Create it just before the call that shows the box; read seen() after that call.
class MessageBoxCloser {
 public:
  explicit MessageBoxCloser(QMessageBox::StandardButton answer = QMessageBox::Ok) {
    Poll(seen_, answer, 300);
  }
  const std::optional<SeenMessageBox>& seen() const { return *seen_; }

 private:
  using Seen = std::shared_ptr<std::optional<SeenMessageBox>>;

  static void Poll(const Seen& seen, QMessageBox::StandardButton answer, int triesLeft) {
    std::weak_ptr<std::optional<SeenMessageBox>> weak = seen;
    QTimer::singleShot(10, [weak, answer, triesLeft] {
      Seen alive = weak.lock();
      if (!alive) return;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *alive = SeenMessageBox{box->windowTitle().toStdString(), box->text().toStdString(),
                                box->icon(), box->standardButtons(), box->frameGeometry(), {}, {}};
        for (const QAbstractButton* button : box->buttons()) {
          (*alive)->buttonTexts.push_back(button->text().toStdString());
        }
        if (const QPushButton* fallback = box->defaultButton()) {
          (*alive)->defaultButton = fallback->text().toStdString();
        }
        if (QAbstractButton* button = box->button(answer); button && answer != QMessageBox::Ok) {
          button->click();
        } else {
          box->done(answer);
        }
      } else if (triesLeft > 1) {
        Poll(alive, answer, triesLeft - 1);
      }
    });
  }

  Seen seen_ = std::make_shared<std::optional<SeenMessageBox>>();
};

// Handles the window's events until `done` holds or `limit` has passed; true when done.
template <typename Predicate>
bool PumpUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  QTimer wakeUp;
  wakeUp.start(5);
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Handles the window's events until it has shown every log line and progress value kept.
inline bool PumpUntilShown(const TMainForm& form) {
  return PumpUntil([&form] { return !form.DisplayPending(); }, std::chrono::seconds(10));
}

inline void PumpFor(std::chrono::milliseconds span) {
  PumpUntil([] { return false; }, span);
}

inline std::size_t IndexOfLineEndingWith(const std::vector<std::string>& lines,
                                         const std::string& tail) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].ends_with(tail)) return i;
  }
  return lines.size();
}

inline bool HasLineEndingWith(const std::vector<std::string>& lines, const std::string& tail) {
  return IndexOfLineEndingWith(lines, tail) < lines.size();
}

inline std::vector<std::filesystem::path> LogFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("log-") && name.ends_with(".txt")) files.push_back(entry.path());
  }
  return files;
}
