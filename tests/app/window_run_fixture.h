// The fixture of the tests that drive whole runs through the real window: the local HTTPS
// catalog server with client-certificate checking and two categories of three producers,
// the program's own run set-up with short waits, windows on sessions of their own, and a
// run of «Молочные» left interrupted in the program's results store by a closed window.
#pragma once

#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_journal.h"
#include "app/program_run_setup.h"
#include "app/program_session.h"
#include "app/results_opener.h"
#include "app/window/main_window.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/app/window_test_support.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/scraper/workbook_reader.h"
#include "tests/support/test_certs.h"

namespace window_run {

using namespace std::chrono_literals;

inline Catalog TwoCategories() {
  Catalog catalog;
  catalog.pageSize = 2;
  for (const char* category : {"dairy", "bakery"}) {
    CatalogCategory entry{category, std::string("/catalog/") + category, {}};
    for (int n = 1; n <= 3; ++n) {
      const std::string slug = std::string(category) + "-" + std::to_string(n);
      entry.producers.push_back(ProducerCard{slug,
                                             {"Каталог", "Регион", "Город", category},
                                             "Производитель " + slug, "Описание",
                                             "ООО " + slug, "7700000000", "Адрес",
                                             "+7 000", "", slug + "@example.test", ""});
    }
    catalog.categories.push_back(entry);
  }
  return catalog;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The card URLs of a workbook's rows, in order.
inline std::vector<std::string> RowsOf(const std::filesystem::path& file) {
  const ReadWorkbook book = ReadXlsx(file);
  std::vector<std::string> urls;
  for (int row = 2; book.cells.count("O" + std::to_string(row)) > 0; ++row) {
    urls.push_back(book.cells.at("O" + std::to_string(row)).value);
  }
  return urls;
}

class WindowRun : public ::testing::Test {
 protected:
  WindowRun() {
    server.SetPages(CatalogSite(TwoCategories()));
    std::ofstream(executableFolder.path() / "categories.txt")
        << "Продукты\n"
        << "  Молочные=" << server.Url("/catalog/dairy") << "\n"
        << "  Хлеб=" << server.Url("/catalog/bakery") << "\n";
  }

  // The program's own run set-up, with test certificates and short waits.
  RunSetup TestRunSetup() {
    Settings settings;
    settings.baseUrl = server.BaseUrl();
    settings.keyPassphrase = SharedSecret::Copy(TestKeyPassphrase());
    settings.caFile = TestCertsDir() / "ca.pem";
    RunSetup setup =
        ProgramRunSetup(settings, PortableFolders(executableFolder.path()), *workbookFolder);
    setup.fetch.certFile = TestCertsDir() / "01cert.pem";
    setup.fetch.keyFile = TestCertsDir() / "01key.pem";
    setup.fetch.timings.attempts = 3;
    setup.fetch.timings.retryPause = 20ms;
    setup.fetch.timings.finalWait = 20ms;
    setup.clock.loopSleep = 5ms;
    setup.workbook = [this](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
      return std::make_unique<XlsxResultsWorkbook>(std::move(log), *workbookFolder);
    };
    setup.openResults = DesktopResultsOpener(opener->program().string());
    setup.journal = journal;
    return setup;
  }

  // A window on a session of its own, which outlives it.
  std::unique_ptr<TMainForm> MakeWindow() {
    sessions.push_back(std::make_unique<ProgramSession>(PortableFolders(executableFolder.path()),
                                                        TestRunSetup(), nullptr));
    MainFormSetup setup{"catalog.test", sessions.back().get(), nullptr};
    if (adjustWindow) adjustWindow(setup);
    auto form = std::make_unique<TMainForm>(std::move(setup));
    form->LoadCatsList();
    form->show();
    return form;
  }

  static void SelectRows(TMainForm& form, std::initializer_list<int> rows) {
    form.CatsListBox->clearSelection();
    for (int row : rows) form.CatsListBox->item(row)->setSelected(true);
  }

  // The current run has finished and the window has shown all it said.
  static bool RunFinished(const TMainForm& form) {
    return form.CurrentRun() && form.CurrentRun()->Finished() && form.ShownLogEnded();
  }

  CatalogTestServer server;
  TempFolder executableFolder;
  TempFolder resultsFolder;
  std::filesystem::path goodWorkbookFolder = resultsFolder.path();
  std::filesystem::path* workbookFolder = &goodWorkbookFolder;
  std::unique_ptr<FakeOpener> opener = std::make_unique<FakeOpener>(0);
  // The program's journal for the next window's session; none: the session makes its own.
  std::shared_ptr<RunJournal> journal;
  std::vector<std::unique_ptr<ProgramSession>> sessions;  // outlive the windows on them
  std::function<void(MainFormSetup&)> adjustWindow;  // a test's own window set-up, if any
};

class WindowResume : public WindowRun {
 protected:
  void LeaveAnInterruptedRun() {
    server.SetFault("/producers/dairy-3", Fault::Stalls(20s, 1));
    journal = std::make_shared<ProgramJournal>(executableFolder.path());
    auto form = MakeWindow();
    SelectRows(*form, {1});
    form->CheckBox1->setChecked(false);
    form->StartButton->click();
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/producers/dairy-3") > 0; }));
    form->close();
    form.reset();
    sessions.clear();  // the program ends: its store lets go of the run
    journal = std::make_shared<ProgramJournal>(executableFolder.path());  // the next program's
    ASSERT_TRUE(LogFiles(executableFolder.path()).empty());
  }

  // The next window, shown, asked about the run; `answer` is the button pressed.
  std::unique_ptr<TMainForm> OfferedWindow(QMessageBox::StandardButton answer) {
    auto form = MakeWindow();
    MessageBoxCloser closer(answer);
    form->OfferInterruptedRun();
    seen = closer.seen();
    return form;
  }

  void ExpectTheQuestion() const {
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, "Внимание!");
    EXPECT_NE(seen->text.find(", прервалась: собрано 2 из 3 карточек.\nРубрика: Молочные.\n"
                              "Продолжить её?"),
              std::string::npos)
        << seen->text;
    EXPECT_EQ(seen->text.rfind("Предыдущая выгрузка, начатая ", 0), 0u) << seen->text;
    EXPECT_EQ(seen->buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen->buttonTexts, (std::vector<std::string>{"Да", "Нет"}));
    EXPECT_EQ(seen->defaultButton, "Да");
  }

  // The card URLs of the shown workbook's rows, in order.
  std::vector<std::string> ShownRows() const {
    const std::vector<std::filesystem::path> shown = opener->OpenedFiles();
    if (shown.size() != 1) return {"shown " + std::to_string(shown.size()) + " times"};
    return RowsOf(shown[0]);
  }

  std::vector<std::string> DairyCards() const {
    return {server.Url("/producers/dairy-1"), server.Url("/producers/dairy-2"),
            server.Url("/producers/dairy-3")};
  }

  void ExpectTheLogFileHolds(const std::vector<std::string>& lines) const {
    const std::vector<std::filesystem::path> logs = LogFiles(executableFolder.path());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(lines.back().ends_with(": Работа завершена, лог записан в " + logs[0].string()));
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    EXPECT_EQ(ReadFile(logs[0]), expected);
  }

  std::optional<SeenMessageBox> seen;
};

}  // namespace window_run
