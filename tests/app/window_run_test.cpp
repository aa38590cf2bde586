// Whole runs through the real window: the real run, real fetch workers and the local
// HTTPS catalog server with client-certificate checking. The clicks go through the
// window's buttons and the error pause ends through its resume timer. Last, a run the
// closed window left interrupted in the program's results store, offered by the next
// window and continued or ended there.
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

#include "app/program_journal.h"
#include "app/program_run_setup.h"
#include "app/program_session.h"
#include "app/results_opener.h"
#include "app/window/main_window.h"
#include "app/window/termination_signals.h"
#include "scraper/xlsx_results_workbook.h"
#include "store/results_store.h"
#include "tests/app/window_test_support.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/scraper/workbook_reader.h"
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
    auto form =
        std::make_unique<TMainForm>(MainFormSetup{"catalog.test", sessions.back().get(), nullptr});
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

// A run of «Молочные» whose window was closed while its last card stalled: two of its
// three cards are stored, and the window's store is gone with it.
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
    const ReadWorkbook book = ReadXlsx(shown[0]);
    std::vector<std::string> urls;
    for (int row = 2; book.cells.count("O" + std::to_string(row)) > 0; ++row) {
      urls.push_back(book.cells.at("O" + std::to_string(row)).value);
    }
    return urls;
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

TEST_F(WindowResume, YesContinuesTheRunWithTheCardsItHadNot) {
  LeaveAnInterruptedRun();
  auto form = OfferedWindow(QMessageBox::Yes);
  ExpectTheQuestion();
  ASSERT_TRUE(form->CurrentRun());
  // While it goes, the window shows what the run was started with; then the user's own.
  EXPECT_EQ(form->CatsListBox->SelectedRows(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(form->CheckBox1->isChecked());
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  EXPECT_EQ(form->CatsListBox->SelectedRows(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(form->CheckBox1->isChecked());

  EXPECT_EQ(ShownRows(), DairyCards());
  EXPECT_EQ(server.RequestCount("/producers/dairy-1"), 1);
  EXPECT_EQ(server.RequestCount("/producers/dairy-3"), 2);
  EXPECT_EQ(server.RequestCount("/catalog/dairy"), 1) << "the card list was taken over";
  const std::vector<std::string> lines = form->LogLines();
  // The earlier run's lines, from its start line, then the continuation's.
  const std::size_t continuing = IndexOfLineEndingWith(lines, ": Продолжаем прерванную выгрузку");
  ASSERT_LT(continuing, lines.size());
  ASSERT_GE(continuing, 2u);
  EXPECT_TRUE(lines[continuing - 1].ends_with(": Начинаем работу по выгрузке"));
  EXPECT_TRUE(lines.front().ends_with(": Начинаем работу по выгрузке"));
  const std::vector<std::string> earlier(lines.begin(),
                                         lines.begin() + static_cast<long>(continuing));
  EXPECT_TRUE(HasLineEndingWith(earlier, ": " + server.Url("/producers/dairy-2") + ": успешно"));
  ExpectTheLogFileHolds(lines);
  EXPECT_FALSE(journal->ClaimInterruptedRun());
}

TEST_F(WindowResume, NoEndsTheRunWithItsRecordsShownAndLeavesTheWindowIdle) {
  LeaveAnInterruptedRun();
  auto form = OfferedWindow(QMessageBox::No);
  ExpectTheQuestion();
  EXPECT_FALSE(form->CurrentRun());
  EXPECT_TRUE(form->StartButton->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return form->ShownLogEnded(); }));  // closed on its own thread

  EXPECT_EQ(ShownRows(), (std::vector<std::string>{DairyCards()[0], DairyCards()[1]}));
  const std::vector<std::string> lines = form->LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_TRUE(lines[lines.size() - 3].ends_with(": Открываем файл с результатами"));
  EXPECT_TRUE(lines[lines.size() - 2].ends_with(": Файл с результатами: " +
                                                opener->OpenedFiles().at(0).string()));
  EXPECT_TRUE(lines.front().ends_with(": Начинаем работу по выгрузке"));
  ExpectTheLogFileHolds(lines);
  EXPECT_EQ(server.RequestCount("/producers/dairy-3"), 1) << "nothing more is fetched";

  journal.reset();
  std::unique_ptr<ResultsStore> store =
      std::move(*ResultsStore::Open(executableFolder.path() / "runs.sqlite"));
  EXPECT_EQ(store->ListRuns()->at(0).how, RunEnd::Dismissed);
  EXPECT_FALSE(store->ClaimInterruptedRun());
}

// A termination signal while the question is open closes it and the window: no answer,
// the run stays interrupted for the next start.
TEST_F(WindowResume, ATerminationSignalDuringTheQuestionLeavesTheRunInterrupted) {
  LeaveAnInterruptedRun();
  ::signal(SIGTERM, SIG_DFL);  // not ignored, whatever this test was started with
  auto form = MakeWindow();
  const TerminationSignals terminationSignals([] { QApplication::closeAllWindows(); });
  QTimer::singleShot(50, [] { ::raise(SIGTERM); });  // inside the question's event loop
  form->OfferInterruptedRun();
  EXPECT_TRUE(terminationSignals.Received());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->CurrentRun());
  EXPECT_TRUE(opener->OpenedFiles().empty());
  EXPECT_TRUE(LogFiles(executableFolder.path()).empty());
  form.reset();
  sessions.clear();  // the program ends
  journal = std::make_shared<ProgramJournal>(executableFolder.path());
  const std::optional<InterruptedRun> run = journal->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->records.size(), 2u);
}

}  // namespace
