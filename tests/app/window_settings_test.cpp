// The window and its settings on the offscreen platform: the "Настройки" dialog writing
// what the next start reads, its address checked as typed, its connection check and the
// pass phrase prompt it brings, the first start without a site, the button held while a
// run goes, the category list reloaded when its file changes, the folder a missing file
// belongs in opened on request, and the window's place remembered.
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "app/results_opener.h"
#include "app/window/main_window.h"
#include "app/window/settings_dialog.h"
#include "tests/app/window_test_support.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/catalog_server/generated_catalog.h"
#include "tests/support/test_certs.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Text(const QLabel* label) { return label->text().toStdString(); }

// Once a modal widget of type T is up (polled every 10 ms, at most 3 s), `act` is done to
// it; whether that happened is known afterwards.
template <typename T>
class WhenModal {
 public:
  explicit WhenModal(std::function<void(T&)> act) { Poll(std::move(act), done_, 300); }
  bool done() const { return *done_; }

 private:
  static void Poll(std::function<void(T&)> act, std::shared_ptr<bool> done, int triesLeft) {
    QTimer::singleShot(10, [act = std::move(act), done, triesLeft]() mutable {
      if (auto* widget = dynamic_cast<T*>(QApplication::activeModalWidget()); widget && widget->isVisible()) {
        *done = true;
        act(*widget);
      } else if (triesLeft > 1) {
        Poll(std::move(act), done, triesLeft - 1);
      }
    });
  }
  std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
};

class WindowSettings : public ::testing::Test {
 protected:
  WindowSettings() {
    server.SetPages(CatalogSite(MakeCatalog({1})));
    std::ofstream(folder.path() / "settings.ini") << "[site]\nbase_url = " << server.BaseUrl() << "\n";
  }

  ProgramSession& Session(EnvironmentSettings environment = {}, ProgramFolders folders = {}) {
    SessionSetup setup;
    setup.environment = std::move(environment);
    setup.openFolder = DesktopResultsOpener(opener.program().string());
    if (folders.programFolder.empty()) folders = PortableFolders(folder.path());
    sessions.push_back(std::make_unique<ProgramSession>(folders, std::move(setup), nullptr));
    return *sessions.back();
  }

  std::unique_ptr<TMainForm> Window(ProgramSession& session) {
    return std::make_unique<TMainForm>(MainFormSetup{{}, &session, nullptr});
  }

  CatalogTestServer server;
  TempFolder folder;
  FakeOpener opener{0};
  std::vector<std::unique_ptr<ProgramSession>> sessions;  // outlive the windows on them
};

// The dialog edits the file: what it saves, the next start reads; a value an environment
// variable fixes is shown greyed out and not written; the pass phrase never is.
TEST_F(WindowSettings, TheDialogWritesWhatTheNextStartReads) {
  EnvironmentSettings environment;
  environment.caFile = "/etc/ssl/extra-ca.pem";
  environment.keyPassphrase = SharedSecret::Copy("never-in-the-file");
  ProgramSession& session = Session(environment);
  auto form = Window(session);
  form->show();
  std::string problemAsTyped;
  bool saveWhileWrong = true;
  const WhenModal<SettingsDialog> fill([&](SettingsDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Настройки");
    EXPECT_FALSE(dialog.Explanation->isVisible());
    EXPECT_EQ(dialog.SiteEdit->text().toStdString(), server.BaseUrl());
    EXPECT_FALSE(dialog.CaEdit->isEnabled());
    EXPECT_EQ(dialog.CaEdit->text().toStdString(), "/etc/ssl/extra-ca.pem");
    EXPECT_EQ(dialog.CaEdit->toolTip().toStdString(), "Задано переменной окружения PRODUCER_SCRAPER_CA_FILE");
    dialog.SiteEdit->setText("http://catalog.example");
    problemAsTyped = Text(dialog.SiteProblem);
    saveWhileWrong = dialog.SaveButton->isEnabled() || dialog.CheckButton->isEnabled();
    dialog.SiteEdit->setText("https://catalog.example:8443/");
    dialog.NameEdit->setText("Каталог");
    dialog.CertificateEdit->setText("my-cert.pem");
    dialog.KeyEdit->setText("/keys/my-key.pem");
    dialog.FolderEdit->setText("Выгрузки");
    dialog.OpenResultsBox->setChecked(false);
    EXPECT_FALSE(dialog.ReuseConnectionsBox->isChecked());
    EXPECT_EQ(dialog.ReuseConnectionsBox->text().toStdString(),
              "Держать соединение с сайтом между страницами (быстрее для далёкого сайта)");
    dialog.ReuseConnectionsBox->setChecked(true);
    dialog.SaveButton->click();
  });
  form->SettingsButton->click();
  ASSERT_TRUE(fill.done());
  EXPECT_EQ(problemAsTyped, "адрес сайта должен начинаться с https://");
  EXPECT_FALSE(saveWhileWrong);
  EXPECT_EQ(form->windowTitle().toStdString(), "Парсер производителей с сайта Каталог");

  ProgramSession& next = Session();  // the next start, without the environment
  const Settings& settings = next.CurrentSettings();
  EXPECT_EQ(settings.baseUrl, "https://catalog.example:8443");
  EXPECT_EQ(settings.displayName, "Каталог");
  EXPECT_EQ(settings.certificate, "my-cert.pem");
  EXPECT_EQ(settings.key, "/keys/my-key.pem");
  EXPECT_EQ(settings.resultsFolder, folder.path() / "Выгрузки");
  EXPECT_FALSE(settings.openResults);
  EXPECT_TRUE(settings.reuseConnections);
  EXPECT_TRUE(settings.caFile.empty());
  std::ifstream file(folder.path() / "settings.ini");
  const std::string written{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(written.find("never-in-the-file"), std::string::npos) << written;
  EXPECT_EQ(written.find("extra-ca"), std::string::npos) << written;
}

// "Проверить соединение" shows the answer in the dialog; a key that needs its pass phrase
// brings up the prompt, and declining it is the answer.
TEST_F(WindowSettings, TheConnectionCheckShowsItsAnswerAndAsksForThePassphrase) {
  std::ofstream(folder.path() / "settings.ini")
      << "[site]\nbase_url = " << server.BaseUrl() << "\nca_file = " << (TestCertsDir() / "ca.pem").string()
      << "\ncertificate = " << (TestCertsDir() / "01cert.pem").string()
      << "\nkey = " << (TestCertsDir() / "01key-plain.pem").string() << "\n";
  ProgramSession& session = Session();
  std::vector<std::string> answers;
  bool prompted = false;
  const WhenModal<SettingsDialog> check([&](SettingsDialog& dialog) {
    dialog.CheckButton->click();
    EXPECT_FALSE(dialog.CheckButton->isEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !dialog.Checking(); }, 20s));
    answers.push_back(Text(dialog.CheckAnswer));
    dialog.KeyEdit->setText(QString::fromStdString((TestCertsDir() / "01key.pem").string()));
    const WhenModal<QDialog> prompt([&](QDialog& asked) {
      prompted = asked.windowTitle().toStdString() == "Внимание!";
      asked.reject();
    });
    dialog.CheckButton->click();
    EXPECT_TRUE(PumpUntil([&] { return !dialog.Checking(); }, 20s));
    answers.push_back(Text(dialog.CheckAnswer));
    dialog.reject();
  });
  auto form = Window(session);
  form->OpenSettings(false);
  ASSERT_TRUE(check.done());
  EXPECT_TRUE(prompted);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].rfind("Соединение с сайтом установлено", 0), 0u) << answers[0];
  EXPECT_EQ(answers[1], "Нужен пароль к ключу «" + (TestCertsDir() / "01key.pem").string() +
                            "»: без него соединение не проверить");
  EXPECT_EQ(session.CurrentSettings().key, TestCertsDir() / "01key-plain.pem") << "nothing saved";
}

// An installed program without a site asks for it first, with one sentence saying why,
// before the window is usable and before the message about a missing category file, which
// offers to open the folder the file belongs in.
TEST_F(WindowSettings, AnInstalledFirstStartWithoutASiteOpensTheDialogFirst) {
  ProgramFolders installed = PortableFolders(folder.path() / "bin");
  installed.way = FolderWay::Installed;
  installed.configFolder = folder.path() / "config";
  installed.dataFolder = folder.path() / "data";
  fs::create_directories(installed.configFolder);
  EnvironmentSettings noSite;
  noSite.baseUrl = "";
  ProgramSession& session = Session(noSite, installed);
  ASSERT_TRUE(session.NeedsSite());
  auto form = Window(session);
  std::vector<std::string> seen;
  std::optional<MessageBoxCloser> closer;
  const WhenModal<SettingsDialog> first([&](SettingsDialog& dialog) {
    seen.push_back(dialog.Explanation->isVisible() ? Text(dialog.Explanation) : "no sentence");
    seen.push_back(form->isVisible() ? "window shown" : "window not shown");
    closer.emplace(QMessageBox::Open);  // the next box: open the folder
    dialog.reject();
  });
  EXPECT_TRUE(form->FormShow());
  ASSERT_TRUE(first.done());
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Укажите адрес сайта каталога и файлы сертификата: без адреса выгрузка не начнётся.",
                      "window not shown"}));
  ASSERT_TRUE(closer && closer->seen());
  EXPECT_EQ(closer->seen()->title, "Не найден файл с рубриками");
  EXPECT_EQ(closer->seen()->buttonTexts, (std::vector<std::string>{"OK", "Открыть папку"}));
  ASSERT_TRUE(PumpUntil([&] { return !opener.OpenedFiles().empty(); }, 10s));
  EXPECT_EQ(opener.OpenedFiles(), std::vector<fs::path>{installed.configFolder});
}

// While a run goes the button is held, as СТАРТ is; the file changed meanwhile is read once
// the run has ended. A changed file is shown with the selection kept by label.
TEST_F(WindowSettings, TheListFollowsItsFileWhileNoRunGoesAndKeepsTheSelection) {
  const fs::path file = folder.path() / "categories.txt";
  std::ofstream(file) << "А=https://h/a\nБ=https://h/b\nВ=https://h/c\n";
  ProgramSession& session = Session();
  auto form = Window(session);
  ASSERT_TRUE(form->FormShow());
  form->show();
  form->CatsListBox->item(1)->setSelected(true);
  std::ofstream(file) << "Новая=https://h/n\nА=https://h/a\nВ=https://h/c\nБ=https://h/b2\n";
  ASSERT_TRUE(PumpUntil([&] { return form->CatsListBox->count() == 4; }, 10s));
  EXPECT_EQ(form->CatsListBox->SelectedRows(), (std::vector<bool>{false, false, false, true}));

  auto log = std::make_shared<RunLog>();
  form->ShowLog(log, true);  // a run's log: the run controls are held until it ends
  EXPECT_FALSE(form->SettingsButton->isEnabled());
  EXPECT_FALSE(form->StartButton->isEnabled());
  std::ofstream(file) << "Б=https://h/b2\n";
  PumpFor(1s);
  EXPECT_EQ(form->CatsListBox->count(), 4) << "not while the run goes";
  log->SetState(RunState::Ended);
  ASSERT_TRUE(PumpUntil([&] { return form->CatsListBox->count() == 1; }, 10s));
  EXPECT_TRUE(form->SettingsButton->isEnabled());
  EXPECT_EQ(form->CatsListBox->SelectedRows(), std::vector<bool>{true});

  fs::remove(file);  // gone: the list empties, without a message
  ASSERT_TRUE(PumpUntil([&] { return form->CatsListBox->count() == 0; }, 10s));
  std::ofstream(file) << "Снова=https://h/s\n";  // back: read again
  ASSERT_TRUE(PumpUntil([&] { return form->CatsListBox->count() == 1; }, 10s));
}

// The window opens where it was when it closed, as the settings file keeps it.
TEST_F(WindowSettings, TheWindowsPlaceIsRememberedInTheSettingsFile) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect place(screen.x() + 40, screen.y() + 30, 700, 420);
  {
    ProgramSession& session = Session();
    auto form = Window(session);
    form->ShowInItsPlace();
    form->setGeometry(place);
    ASSERT_TRUE(PumpUntil([&] { return form->geometry() == place; }, 5s));
    form->close();
  }
  const std::optional<WindowPlace> written = Session().FileSettings().window;
  ASSERT_TRUE(written);
  EXPECT_EQ(QRect(written->x, written->y, written->width, written->height), place);
  EXPECT_FALSE(written->maximized);
  auto form = Window(*sessions.back());
  form->ShowInItsPlace();
  EXPECT_EQ(form->geometry(), place);
  EXPECT_TRUE(form->CheckBox1->isChecked()) << "the tick starts as designed";
  EXPECT_FALSE(form->CatsListBox->AnySelected());
}

}  // namespace
