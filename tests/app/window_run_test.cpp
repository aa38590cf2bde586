// Whole runs through the real window: the real run, real fetch workers and the local
// HTTPS catalog server with client-certificate checking. The clicks go through the
// window's buttons and the error pause ends through its resume timer.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/window/main_window.h"
#include "app/window/program_run.h"
#include "app/window/termination_signals.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/app/window_test_support.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/support/test_certs.h"

namespace {

using namespace std::chrono_literals;

Catalog TwoCategories() {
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

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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
    RunSetup setup = ProgramRunSetup(server.BaseUrl(), SharedSecret::Copy(TestKeyPassphrase()),
                                     TestCertsDir() / "ca.pem",
                                     PortableFolders(executableFolder.path()));
    setup.fetch.certFile = TestCertsDir() / "01cert.pem";
    setup.fetch.keyFile = TestCertsDir() / "01key.pem";
    setup.fetch.timings.attempts = 3;
    setup.fetch.timings.retryPause = 20ms;
    setup.fetch.timings.finalWait = 20ms;
    setup.timings.loopSleep = 5ms;
    setup.workbook = [this](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
      return std::make_unique<XlsxResultsWorkbook>(std::move(log), *workbookFolder);
    };
    return setup;
  }

  std::unique_ptr<TMainForm> MakeWindow() {
    MainFormSetup setup;
    setup.displayName = "catalog.test";
    setup.folders = PortableFolders(executableFolder.path());
    setup.makeRun = ScraperRunMaker(TestRunSetup(), executableFolder.path());
    setup.resultsOpener = opener->program().string();
    auto form = std::make_unique<TMainForm>(std::move(setup));
    form->LoadCatsList();
    form->show();
    return form;
  }

  static void SelectRows(TMainForm& form, std::initializer_list<int> rows) {
    form.CatsListBox->clearSelection();
    for (int row : rows) form.CatsListBox->item(row)->setSelected(true);
  }

  static bool RunFinished(const TMainForm& form) {
    return form.CurrentRun() && form.CurrentRun()->Finished();
  }

  CatalogTestServer server;
  TempFolder executableFolder;
  TempFolder resultsFolder;
  std::filesystem::path goodWorkbookFolder = resultsFolder.path();
  std::filesystem::path* workbookFolder = &goodWorkbookFolder;
  std::unique_ptr<FakeOpener> opener = std::make_unique<FakeOpener>(0);
};

TEST_F(WindowRun, PausedAndResumedRunCollectsEveryCardAndHandsOverTheWorkbook) {
  auto form = MakeWindow();
  ASSERT_EQ(form->CatsListBox->count(), 3);
  SelectRows(*form, {1, 2});
  form->CheckBox1->setChecked(false);

  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return HasLineEndingWith(form->LogLines(), ": Подключаемся к сайту..."); }));
  EXPECT_FALSE(form->StartButton->isEnabled());
  EXPECT_FALSE(form->CatsListBox->isEnabled());
  EXPECT_FALSE(form->CheckBox1->isEnabled());

  form->PauseButton->click();
  EXPECT_TRUE(form->CurrentRun()->Suspended());
  EXPECT_TRUE(form->LogLines().back().ends_with(": Включаем паузу"));
  PumpFor(100ms);
  EXPECT_FALSE(RunFinished(*form)) << "a paused run waits";
  form->PauseButton->click();
  EXPECT_TRUE(form->LogLines().back().ends_with(": Отключаем паузу, продолжаем работу"));

  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  const std::vector<std::string> lines = form->LogLines();
  EXPECT_TRUE(HasLineEndingWith(lines, ": Найдено 6 производителей"));
  const std::size_t collected = IndexOfLineEndingWith(lines, ": Сбор данных завершен");
  ASSERT_EQ(collected + 4, lines.size());
  EXPECT_TRUE(lines[collected + 1].ends_with(": Открываем файл с результатами"));

  const std::vector<std::filesystem::path> shownResults = opener->OpenedFiles();
  ASSERT_EQ(shownResults.size(), 1u);
  EXPECT_EQ(shownResults[0].extension(), ".xlsx");
  EXPECT_GT(std::filesystem::file_size(shownResults[0]), 0u);
  EXPECT_TRUE(lines[collected + 2].ends_with(": Файл с результатами: " + shownResults[0].string()))
      << lines[collected + 2];

  const std::vector<std::filesystem::path> logs = LogFiles(executableFolder.path());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(lines.back().ends_with(": Работа завершена, лог записан в " + logs[0].string()))
      << lines.back();
  std::string expectedFile;
  for (const std::string& line : lines) expectedFile += line + "\r\n";
  EXPECT_EQ(ReadFile(logs[0]), expectedFile);

  EXPECT_TRUE(form->StartButton->isEnabled() && form->CatsListBox->isEnabled() &&
              form->CheckBox1->isEnabled());
  EXPECT_EQ(form->ProgressPosition(), 0);
  EXPECT_EQ(server.RequestCount("/producers/bakery-3"), 1);
}

TEST_F(WindowRun, ErrorPauseEndsByTheTimerAndALaterRunCanBeStopped) {
  auto form = MakeWindow();
  SelectRows(*form, {1});

  // The card phase cannot create its workbook: a regular file stands where its folder goes.
  const std::filesystem::path notAFolder = resultsFolder.path() / "file";
  std::ofstream(notAFolder) << "x";
  std::filesystem::path badWorkbookFolder = notAFolder / "sub";
  workbookFolder = &badWorkbookFolder;

  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return form->ResumeTimer->isActive(); }));
  EXPECT_EQ(form->ResumeTimer->interval(), 30000);
  EXPECT_TRUE(form->CurrentRun()->Suspended());
  std::vector<std::string> lines = form->LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find(": Ошибка: "), std::string::npos);
  EXPECT_TRUE(lines.back().ends_with(": Включаем паузу на 30 секунд"));

  form->ResumeTimer->setInterval(20);  // the 30 s pause, shortened; the tick ends it
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  EXPECT_FALSE(form->ResumeTimer->isActive());
  lines = form->LogLines();
  const std::size_t pauseLine = IndexOfLineEndingWith(lines, ": Включаем паузу на 30 секунд");
  ASSERT_LT(pauseLine + 2, lines.size());
  EXPECT_TRUE(lines[pauseLine + 1].ends_with(": Отключаем паузу, продолжаем работу"));
  EXPECT_TRUE(lines[pauseLine + 2].ends_with(": Сбор данных завершен"));
  EXPECT_TRUE(opener->OpenedFiles().empty());
  ASSERT_EQ(LogFiles(executableFolder.path()).size(), 1u);
  const std::filesystem::path firstLog = LogFiles(executableFolder.path())[0];

  // A second run in the same window, stopped while a listing page stalls.
  workbookFolder = &goodWorkbookFolder;
  server.SetFault("/catalog/bakery", Fault::Stalls(20s));
  SelectRows(*form, {2});
  std::this_thread::sleep_for(5ms);  // the next log file gets another tick count
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/bakery") > 0; }));
  form->StopButton->click();
  EXPECT_TRUE(form->LogLines().back().ends_with(": Останавливаем работу"));
  EXPECT_EQ(form->ProgressPosition(), 0);
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }, 10s));
  lines = form->LogLines();
  EXPECT_FALSE(HasLineEndingWith(lines, ": Сбор данных завершен"));
  EXPECT_EQ(IndexOfLineEndingWith(lines, ": Ошибка: "), lines.size()) << "the memo was cleared";
  const std::vector<std::filesystem::path> logs = LogFiles(executableFolder.path());
  ASSERT_EQ(logs.size(), 2u);
  const std::filesystem::path secondLog = logs[0] == firstLog ? logs[1] : logs[0];
  EXPECT_EQ(ReadFile(secondLog).find("Ошибка"), std::string::npos);
  EXPECT_TRUE(lines.back().ends_with(secondLog.string()));
}

// The opener's failure is known before the run ends, so the log file holds its line.
TEST_F(WindowRun, AFailingOpenerLeavesTheResultsPathInTheLogFile) {
  opener = std::make_unique<FakeOpener>(3);
  auto form = MakeWindow();
  SelectRows(*form, {1});
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));

  const std::vector<std::filesystem::path> shown = opener->OpenedFiles();
  ASSERT_EQ(shown.size(), 1u);
  const std::vector<std::string> lines = form->LogLines();
  ASSERT_GE(lines.size(), 4u);
  const std::vector<std::string> lastTails = {
      ": Открываем файл с результатами", ": Файл с результатами: " + shown[0].string(),
      ": Не удалось открыть файл с результатами, откройте его сами: " + shown[0].string()};
  for (std::size_t i = 0; i < lastTails.size(); ++i)
    EXPECT_TRUE(lines[lines.size() - 4 + i].ends_with(lastTails[i])) << lines[lines.size() - 4 + i];
  const std::vector<std::filesystem::path> logs = LogFiles(executableFolder.path());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(lines.back().ends_with(": Работа завершена, лог записан в " + logs[0].string()));
  std::string expectedFile;
  for (const std::string& line : lines) expectedFile += line + "\r\n";
  EXPECT_EQ(ReadFile(logs[0]), expectedFile);
}

TEST_F(WindowRun, ClosingTheWindowDuringARunEndsItWithoutALogFile) {
  server.SetFault("/catalog/dairy", Fault::Stalls(20s));
  auto form = MakeWindow();
  SelectRows(*form, {1});
  form->StartButton->click();
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/dairy") > 0; }));
  const std::weak_ptr<RunHandle> run = form->CurrentRun();
  form->close();
  form.reset();  // waits for the run's thread
  EXPECT_TRUE(run.expired());
  EXPECT_TRUE(LogFiles(executableFolder.path()).empty());
}

// Each termination signal closes the window as the program's entry sets it up, and the
// run still going ends as on close: no log file, nothing waits.
TEST_F(WindowRun, ATerminationSignalDuringARunEndsItAsClosingTheWindowDoes) {
  server.SetFault("/catalog/dairy", Fault::Stalls(20s));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ::signal(signal, SIG_DFL);  // not ignored, whatever this test was started with
    const int requestsBefore = server.RequestCount("/catalog/dairy");
    auto form = MakeWindow();
    const TerminationSignals terminationSignals([] { QApplication::closeAllWindows(); });
    SelectRows(*form, {1});
    form->StartButton->click();
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/dairy") > requestsBefore; }));
    const std::weak_ptr<RunHandle> run = form->CurrentRun();

    ASSERT_EQ(::raise(signal), 0);
    ASSERT_TRUE(PumpUntil([&] { return !form->isVisible(); }, 10s));
    EXPECT_TRUE(terminationSignals.Received());
    form.reset();  // waits for the run's thread
    EXPECT_TRUE(run.expired());
    EXPECT_TRUE(LogFiles(executableFolder.path()).empty());
  }
}

}  // namespace
