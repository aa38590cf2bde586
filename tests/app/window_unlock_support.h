// Helpers for the tests of the start with an encrypted client key: a driver of the real
// pass phrase dialog (found as the active modal widget from a timer, typed into with key
// events, its buttons clicked), and a fixture with the local catalog server, the
// program's run set-up on copies of the test certificates, and a window on it.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/keyring.h"
#include "app/window/main_window.h"
#include "app/program_run_setup.h"
#include "app/program_session.h"
#include "app/results_opener.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/app/window_test_support.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/support/test_certs.h"

// What to do with one prompt: type a text, maybe tick "Запомнить", press OK; or press
// "Отмена".
struct PromptAction {
  std::string typed;
  bool tickRemember = false;
  bool pressOk = true;
};
inline PromptAction Answer(std::string typed, bool tickRemember = false) {
  return {std::move(typed), tickRemember, true};
}
inline const PromptAction kPressCancel{{}, false, false};

struct SeenPrompt {
  std::string title, text;
  bool hidesTyping = false;  // the field shows something else than what was typed
  bool rememberEnabled = false;
  std::vector<std::string> buttons;  // sorted
};

// Answers the pass phrase dialogs that come up while it lives, in order, as scripted; a
// dialog beyond the script is recorded and cancelled. Polls every 10 ms, and gives up
// after 3 s without a dialog. Create it just before the click that asks.
class PromptAnswerer {
 public:
  explicit PromptAnswerer(std::vector<PromptAction> actions)
      : state_(std::make_shared<State>(State{std::move(actions), {}})) {
    Poll(state_, kTries);
  }
  const std::vector<SeenPrompt>& seen() const { return state_->seen; }

 private:
  static constexpr int kTries = 300;
  struct State {
    std::vector<PromptAction> actions;
    std::vector<SeenPrompt> seen;
  };

  static void Poll(const std::shared_ptr<State>& state, int triesLeft) {
    std::weak_ptr<State> weak = state;
    QTimer::singleShot(10, [weak, triesLeft] {
      const std::shared_ptr<State> alive = weak.lock();
      if (!alive) return;
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QLineEdit* field = dialog != nullptr ? dialog->findChild<QLineEdit*>() : nullptr;
      if (field != nullptr && dialog->isVisible()) {
        Handle(*alive, *dialog, *field);
        Poll(alive, kTries);
      } else if (triesLeft > 1) {
        Poll(alive, triesLeft - 1);
      }
    });
  }

  static void Type(QLineEdit& field, const QString& text) {
    for (const QChar character : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
      QApplication::sendEvent(&field, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
      QApplication::sendEvent(&field, &release);
    }
  }

  static QPushButton* ButtonNamed(QDialog& dialog, const std::string& name) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text().toStdString() == name) return button;
    }
    return nullptr;
  }

  static void Handle(State& state, QDialog& dialog, QLineEdit& field) {
    const PromptAction action =
        state.seen.size() < state.actions.size() ? state.actions[state.seen.size()] : kPressCancel;
    SeenPrompt seen;
    seen.title = dialog.windowTitle().toStdString();
    const QLabel* label = dialog.findChild<QLabel*>();
    seen.text = label != nullptr ? label->text().toStdString() : "";
    QCheckBox* remember = dialog.findChild<QCheckBox*>();
    seen.rememberEnabled = remember != nullptr && remember->isEnabled();
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
      seen.buttons.push_back(button->text().toStdString());
    std::sort(seen.buttons.begin(), seen.buttons.end());

    const QString typed = QString::fromStdString(action.typed);
    Type(field, typed);
    seen.hidesTyping = field.text() == typed && (typed.isEmpty() || field.displayText() != typed);
    state.seen.push_back(seen);
    if (action.tickRemember && remember != nullptr) remember->click();
    QPushButton* press = ButtonNamed(dialog, action.pressOk ? "OK" : "Отмена");
    if (press != nullptr) {
      press->click();
    } else {
      dialog.reject();
    }
  }

  std::shared_ptr<State> state_;
};

// The test client key, encrypted anew with `passphrase`, written to `file`.
inline bool WriteTestKeyEncryptedWith(const std::filesystem::path& file,
                                      const std::string& passphrase) {
  std::FILE* in = std::fopen((TestCertsDir() / "01key-plain.pem").c_str(), "rb");
  if (in == nullptr) return false;
  EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
  std::fclose(in);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  const bool written =
      key != nullptr && out != nullptr &&
      PEM_write_PrivateKey(out, key, EVP_aes_256_cbc(),
                           reinterpret_cast<const unsigned char*>(passphrase.data()),
                           static_cast<int>(passphrase.size()), nullptr, nullptr) == 1;
  if (out != nullptr) std::fclose(out);
  EVP_PKEY_free(key);
  return written;
}

// A window whose runs use copies of the test certificate and key in a folder of the
// test, against the local catalog server with one category of two producers.
class WindowStart : public ::testing::Test {
 protected:
  WindowStart() {
    Catalog catalog;
    CatalogCategory dairy{"dairy", "/catalog/dairy", {}};
    for (const char* slug : {"dairy-1", "dairy-2"}) {
      dairy.producers.push_back(ProducerCard{slug, {"Каталог", "Регион", "Город", "dairy"},
                                             std::string("Производитель ") + slug, "Описание",
                                             "ООО", "7700000000", "Адрес", "+7 000", "",
                                             "mail@example.test", ""});
    }
    catalog.categories.push_back(dairy);
    server.SetPages(CatalogSite(catalog));
    std::ofstream(executableFolder.path() / "categories.txt")
        << "Молочные=" << server.Url("/catalog/dairy") << "\n";
    std::filesystem::copy_file(TestCertsDir() / "01cert.pem", certFile);
    std::filesystem::copy_file(TestCertsDir() / "01key.pem", keyFile);
  }

  // The program's session on the test's files, with `configured` as the pass phrase of the
  // settings (none when empty) and `keyring`; the fixture keeps it, past its windows.
  ProgramSession& Maker(const std::string& configured, std::shared_ptr<Keyring> keyring) {
    Settings settings;
    settings.baseUrl = server.BaseUrl();
    if (!configured.empty()) settings.keyPassphrase = SharedSecret::Copy(configured);
    settings.caFile = TestCertsDir() / "ca.pem";
    RunSetup setup = ProgramRunSetup(settings, PortableFolders(executableFolder.path()),
                                     resultsFolder.path());
    setup.fetch.certFile = certFile;
    setup.fetch.keyFile = keyFile;
    setup.fetch.timings.attempts = 2;
    setup.fetch.timings.retryPause = std::chrono::milliseconds(20);
    setup.fetch.timings.finalWait = std::chrono::milliseconds(20);
    setup.clock.loopSleep = std::chrono::milliseconds(5);
    setup.workbook = [this](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
      return std::make_unique<XlsxResultsWorkbook>(std::move(log), resultsFolder.path());
    };
    setup.openResults = DesktopResultsOpener(opener.program().string());
    sessions.push_back(std::make_unique<ProgramSession>(PortableFolders(executableFolder.path()),
                                                        std::move(setup), std::move(keyring)));
    return *sessions.back();
  }

  // A window on `session` with the category selected.
  std::unique_ptr<TMainForm> MakeWindow(ProgramSession& session) {
    auto form = std::make_unique<TMainForm>(MainFormSetup{"catalog.test", &session, nullptr});
    form->LoadCatsList();
    form->show();
    form->CatsListBox->item(0)->setSelected(true);
    return form;
  }

  // Clicks СТАРТ, answering the prompts as `actions` says; what the prompts showed.
  static std::vector<SeenPrompt> Start(TMainForm& form, std::vector<PromptAction> actions) {
    const PromptAnswerer answerer(std::move(actions));
    form.StartButton->click();
    return answerer.seen();
  }

  // True when the run that the click started collected the cards and ended.
  static bool RanToTheEnd(const TMainForm& form) {
    return form.CurrentRun() && PumpUntil([&] { return form.ShownLogEnded(); }) &&
           HasLineEndingWith(form.LogLines(), ": Сбор данных завершен");
  }

  int CardRequests() const {
    return server.RequestCount("/producers/dairy-1") + server.RequestCount("/producers/dairy-2");
  }

  CatalogTestServer server;
  TempFolder executableFolder, resultsFolder, keyFolder;
  const std::filesystem::path certFile = keyFolder.path() / "01cert.pem";
  const std::filesystem::path keyFile = keyFolder.path() / "01key.pem";
  FakeOpener opener{0};
  const std::string right = TestKeyPassphrase();
  std::vector<std::unique_ptr<ProgramSession>> sessions;  // outlive the windows on them
};
