// The desktop notice of a long run, against a real D-Bus notification service: Debian's
// python3-dbusmock with its notification-daemon template on a private session bus
// (tests/support/with-notification-service.sh starts it). The runs are real runs through
// the real window against the local HTTPS catalog server; another window is the active
// one unless a test makes the main window active. The test program runs three times:
// with the service (WithService.*), on a bus without it and with no bus at all
// (WithoutService.*): then nothing is shown and nothing fails.
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include "fetch/curl_global.h"
#include "tests/app/window_run_fixture.h"

namespace {

using namespace window_run;
using namespace std::chrono_literals;

struct SeenNotice {
  std::string summary;
  std::string body;
  QStringList actions;
  uint id = 0;  // the mock numbers its notices from 1 on
};

// A call of the mock's own interface (plain messages: QDBusInterface would introspect).
QDBusMessage CallMock(const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.DBus.Mock", method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call);
}

// Every Notify the service got, in order.
std::vector<SeenNotice> Notices() {
  const QDBusMessage reply = CallMock("GetCalls");
  std::vector<SeenNotice> seen;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return seen;
  const QDBusArgument calls = reply.arguments().at(0).value<QDBusArgument>();
  calls.beginArray();
  while (!calls.atEnd()) {
    quint64 when = 0;
    QString method;
    QVariantList args;
    calls.beginStructure();
    calls >> when >> method;
    calls.beginArray();
    while (!calls.atEnd()) {
      QDBusVariant arg;
      calls >> arg;
      args.append(arg.variant());
    }
    calls.endArray();
    calls.endStructure();
    if (method != "Notify" || args.size() < 8) continue;
    SeenNotice notice{args[3].toString().toStdString(), args[4].toString().toStdString(),
                      args[5].toStringList(), static_cast<uint>(seen.size() + 1)};
    seen.push_back(notice);
  }
  calls.endArray();
  return seen;
}

void InvokeDefaultAction(uint id) {
  const QDBusMessage reply = CallMock(
      "EmitSignal", {QString("org.freedesktop.Notifications"), QString("ActionInvoked"), QString("us"),
                     QVariantList{QVariant::fromValue(id), QVariant::fromValue(QString("default"))}});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

class Notification : public WindowRun {
 protected:
  Notification() {
    adjustWindow = [this](MainFormSetup& setup) { setup.longRun = longRun; };
  }

  // The window, shown behind another window that is the active one.
  std::unique_ptr<TMainForm> WindowBehind() {
    auto form = MakeWindow();
    front.show();
    front.activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return front.isActiveWindow() && !form->isActiveWindow(); }, 5s));
    return form;
  }

  void RunToEnd(TMainForm& form) {
    SelectRows(form, {1});
    form.CheckBox1->setChecked(false);
    form.StartButton->click();
    ASSERT_TRUE(PumpUntil([&] { return RunFinished(form); }));
  }

  std::chrono::milliseconds longRun{1};  // every run counts as long, unless a test says
  QWidget front;
};

using WithService = Notification;
using WithoutService = Notification;

TEST_F(WithService, ALongRunEndingBehindAnotherWindowIsToldAndItsActionOpensTheResults) {
  const std::size_t before = Notices().size();
  auto form = WindowBehind();
  RunToEnd(*form);
  ASSERT_TRUE(PumpUntil([&] { return Notices().size() == before + 1; }, 10s));
  const SeenNotice notice = Notices().back();
  EXPECT_EQ(notice.summary, "Выгрузка завершена");
  EXPECT_EQ(notice.body, "Найдено производителей: 3, собрано: 3\nНе загружено страниц: 0");
  EXPECT_EQ(notice.actions.value(0), "default");

  ASSERT_EQ(opener->OpenedFiles().size(), 1u);
  InvokeDefaultAction(notice.id);
  ASSERT_TRUE(PumpUntil([&] { return opener->OpenedFiles().size() == 2; }, 10s));
  EXPECT_EQ(opener->OpenedFiles()[1], opener->OpenedFiles()[0]);
}

TEST_F(WithService, AnErrorPauseAndTheEndOfTheRunAreToldWithWhatWasLost) {
  const std::size_t before = Notices().size();
  server.SetFault("/producers/dairy-2", Fault::WithStatus(500));
  const std::filesystem::path notAFolder = resultsFolder.path() / "file";
  std::ofstream(notAFolder) << "x";
  std::filesystem::path badWorkbookFolder = notAFolder / "sub";
  workbookFolder = &badWorkbookFolder;  // the card phase fails at once: its error pause
  auto form = WindowBehind();
  SelectRows(*form, {1});
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return Notices().size() == before + 1; }, 10s));
  SeenNotice paused = Notices().back();
  EXPECT_EQ(paused.summary, "Ошибка, выгрузка на паузе");
  EXPECT_EQ(paused.body.rfind("Ошибка: ", 0), 0u) << paused.body;
  EXPECT_TRUE(paused.body.ends_with("\nНайдено производителей: 3, собрано: 0\nНе загружено страниц: 0"))
      << paused.body;

  form->ResumeTimer->setInterval(20);
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  ASSERT_TRUE(PumpUntil([&] { return Notices().size() == before + 2; }, 10s));
  EXPECT_EQ(Notices().back().summary, "Выгрузка завершена с ошибкой");

  // A run that loses a card for good says how many pages it lost.
  workbookFolder = &goodWorkbookFolder;
  RunToEnd(*form);
  ASSERT_TRUE(PumpUntil([&] { return Notices().size() == before + 3; }, 10s));
  EXPECT_EQ(Notices().back().summary, "Выгрузка завершена");
  EXPECT_EQ(Notices().back().body, "Найдено производителей: 3, собрано: 2\nНе загружено страниц: 1");
}

TEST_F(WithService, NoneForAShortRunOrWhenTheWindowIsActive) {
  const std::size_t before = Notices().size();
  longRun = RunNoticeWatch::kLongRun;
  {
    auto form = WindowBehind();
    RunToEnd(*form);  // well under 30 s
  }
  longRun = 1ms;
  auto form = MakeWindow();
  form->activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return form->isActiveWindow(); }, 5s));
  RunToEnd(*form);
  // Then one that is told, so that a notice of the two before would have come by now.
  front.show();
  front.activateWindow();
  ASSERT_TRUE(PumpUntil([&] { return !form->isActiveWindow(); }, 5s));
  RunToEnd(*form);
  ASSERT_TRUE(PumpUntil([&] { return Notices().size() > before; }, 10s));
  PumpFor(200ms);
  EXPECT_EQ(Notices().size(), before + 1);
}

TEST_F(WithoutService, NothingIsShownAndTheRunEndsAsEver) {
  auto form = WindowBehind();
  RunToEnd(*form);
  PumpFor(200ms);
  const std::vector<std::string> lines = form->LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(": Работа завершена, лог записан в "), std::string::npos) << lines.back();
  EXPECT_TRUE(Notices().empty());
  EXPECT_TRUE(form->StartButton->isEnabled());
}

}  // namespace

int main(int argc, char** argv) {
  const CurlGlobal curl;  // before any thread
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
