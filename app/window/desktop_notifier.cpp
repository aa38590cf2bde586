/*
 * Shows a run's notice through the desktop's notification service on the session bus and calls
 * act_ when the user activates it. Show sends the notice without waiting; the reply brings the
 * notice's id, under which shown_ keeps the results, and ActionInvoked later finds them by that
 * id. Without a session bus, Show does nothing.
 */
#include "app/window/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "app/program_version.h"
#include "app/window/qt_text.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

}  // namespace

DesktopNotifier::DesktopNotifier(QString applicationName, Action act, QObject* parent)
    : QObject(parent), applicationName_(std::move(applicationName)), act_(std::move(act)) {}

// Subscribes once, before the first notice is sent, so that its click can be heard. If subscribing
// fails, listening_ stays false and the next Show tries again.
bool DesktopNotifier::Connected() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (!listening_) {
    listening_ = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(ActionInvoked(uint, QString)));
  }
  return true;
}

void DesktopNotifier::Show(const RunNotice& notice) {
  if (!Connected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QStringList actions{kDefaultAction, QString::fromUtf8("Открыть")};
  // The 0 asks for a new notice instead of replacing one, and -1 leaves its duration to the
  // service. The argument types form the call's signature, hence uint{0}.
  call << applicationName_ << uint{0} << QString() << Q(notice.summary) << Q(notice.body) << actions
       << QVariantMap{{QStringLiteral("desktop-entry"), Q(DesktopEntryId())}} << -1;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, results = notice.results](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (!reply.isError()) shown_[reply.value()] = results;  // no service: nothing
            finished->deleteLater();
          });
}

void DesktopNotifier::ActionInvoked(uint id, const QString& action) {
  const auto found = shown_.find(id);
  // The signal can concern other programs' notices too, so an unknown id is ignored.
  if (found == shown_.end() || action != kDefaultAction) return;
  // Copied so that act_ does not depend on the map's entry while it runs.
  const std::optional<std::filesystem::path> results = found->second;
  if (act_) act_(results);
}
