// Notices on the desktop through its notification service (org.freedesktop.Notifications
// on the session bus, over Qt's D-Bus module): a summary, a body and a default action.
// When the user takes a notice's default action, `act` is called with the notice's results
// file (none for a notice without one). No session bus, or no service on it: nothing is
// shown and nothing fails; the call never waits for the service.
//
// Threads: the window thread. Ownership: the window owns the notifier.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include <QObject>
#include <QString>

#include "app/run_notice.h"

class DesktopNotifier : public QObject {
  Q_OBJECT

 public:
  using Action = std::function<void(const std::optional<std::filesystem::path>& results)>;

  DesktopNotifier(QString applicationName, Action act, QObject* parent = nullptr);

  void Show(const RunNotice& notice);

 private Q_SLOTS:
  void ActionInvoked(uint id, const QString& action);

 private:
  bool Connected();

  const QString applicationName_;
  const Action act_;
  bool listening_ = false;
  std::map<uint, std::optional<std::filesystem::path>> shown_;  // by the service's id
};
