// The history window on the offscreen platform over a store made by real runs through the
// real window against the local HTTPS catalog server: its rows and their states, sorting
// and the filter, «Открыть» writing the workbook with its «Изменения» sheet once and
// opening it, «Сохранить как…» in both formats read back, «Продолжить» of an interrupted
// and of a dismissed run giving the rows of an uninterrupted one, «Удалить» leaving the
// other runs as they were, and the buttons while a run goes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/window/run_history_window.h"
#include "tests/app/window_run_fixture.h"

namespace {

using namespace window_run;
using namespace std::chrono_literals;

// Drives the history window of the main form over a journal filled by whole runs against the test
// server, then checks its table, its buttons and the files it writes. The tests run the form first
// and open the history from it, and find a run by its id, which follows the order in which the
// runs began. Table rows lead back to the window's run list through an index kept in their first
// cell. Loading, writing and deleting leave the window busy for a while, so the helpers wait until
// it has settled before anything is read.
class WindowHistory : public WindowResume {
 protected:
  WindowHistory() {
    journal = std::make_shared<ProgramJournal>(executableFolder.path());
    // The callback stands in for the save dialog. It reads chosenFile when it is called, so a test
    // can set the path long after the window was made, and it keeps the proposed name for
    // checking.
    adjustWindow = [this](MainFormSetup& setup) {
      setup.chooseFile = [this](const std::string& name) {
        suggested = name;
        return chosenFile;
      };
    };
  }

  // A run of the category rows `rows` in `form`, to its end.
  static void RunToEnd(TMainForm& form, std::initializer_list<int> rows, bool testExport = false) {
    // The rows and the check box are set before the click because the run takes its inputs from
    // the form. A failed ASSERT leaves only this helper, not the test that called it.
    SelectRows(form, rows);
    form.CheckBox1->setChecked(testExport);
    form.StartButton->click();
    ASSERT_TRUE(PumpUntil([&] { return RunFinished(form); }));
  }

  // Returns a reference, so it can only use EXPECT: the ASSERT macros need a function that returns
  // void. The window stays owned by the form, so the reference must not outlive it.
  static RunHistoryWindow& OpenHistory(TMainForm& form) {
    form.HistoryButton->click();
    EXPECT_TRUE(form.History() != nullptr && form.History()->isVisible());
    EXPECT_EQ(form.History()->windowTitle().toStdString(), "История выгрузок");
    EXPECT_TRUE(Settled(*form.History()));
    return *form.History();
  }

  // Pumps the event loop until the window is no longer busy, and gives false when 20 seconds pass
  // first. Callers assert on the result, since rows and buttons read too early may be those from
  // before the work.
  static bool Settled(const RunHistoryWindow& history) {
    return PumpUntil([&] { return !history.Busy(); }, 20s);
  }

  // The table row that shows the run `id`; -1 when none does.
  static int TableRow(const RunHistoryWindow& history, std::int64_t id) {
    for (int row = 0; row < history.Runs->rowCount(); ++row) {
      // Sorting moves table rows but not the entries of Rows(), so the position in the table is no
      // index into them. The number stored under UserRole in column 0 travels with the row and is.
      const uint index = history.Runs->item(row, 0)->data(Qt::UserRole).toUInt();
      if (history.Rows().at(index).id == id) return row;
    }
    return -1;
  }

  // An id without a row gives the text "no row", so that a comparison fails with a readable
  // message instead of reading a missing item.
  static std::string Cell(const RunHistoryWindow& history, std::int64_t id, int column) {
    const int row = TableRow(history, id);
    return row < 0 ? "no row" : history.Runs->item(row, column)->text().toStdString();
  }

  static void Select(RunHistoryWindow& history, std::int64_t id) {
    history.Runs->selectRow(TableRow(history, id));
    // Checks that the selection really landed on the wanted run, then waits, because selecting a
    // row can start work such as loading the log that the tests read next.
    ASSERT_TRUE(history.Selected() != nullptr && history.Selected()->id == id);
    ASSERT_TRUE(Settled(history));
  }

  // The ids of the rows shown, top to bottom.
  static std::vector<std::int64_t> ShownIds(const RunHistoryWindow& history) {
    std::vector<std::int64_t> ids;
    for (int row = 0; row < history.Runs->rowCount(); ++row) {
      // The filter hides rows and does not remove them, so rowCount() still counts the rows that
      // are filtered out.
      if (history.Runs->isRowHidden(row)) continue;
      ids.push_back(history.Rows().at(history.Runs->item(row, 0)->data(Qt::UserRole).toUInt()).id);
    }
    return ids;
  }

  // Reads the store through the newest session, so a test must have made a window before it calls
  // this.
  ResultsStore& Store() { return *sessions.back()->Store(); }
  void ContinueFromTheHistory(bool dismissed);

  std::string suggested;
  std::filesystem::path chosenFile;
};

// Makes four runs that end in four ways: cut off, complete, complete with a loss, and stopped. The
// ids 1 to 4 follow that order, and each check below relies on it.
TEST_F(WindowHistory, ShowsEveryRunWithItsStateSortsAndFilters) {
  LeaveAnInterruptedRun();  // 1: «Молочные», 2 of 3 cards
  auto form = MakeWindow();
  RunToEnd(*form, {1}, true);  // 2: done, test export
  // Status 500 for one of the three bakery cards makes run 3 finish with 2 of 3 collected and one
  // card counted as lost.
  server.SetFault("/producers/bakery-2", Fault::WithStatus(500));
  RunToEnd(*form, {2});  // 3: a card lost for good
  // The stalled list holds run 4 in the middle of its work, so the stop comes before any card is
  // collected.
  server.SetFault("/catalog/bakery", Fault::Stalls(20s));
  SelectRows(*form, {1, 2});
  form->StartButton->click();
  // Run 3 has already asked for this list once, so only a second request shows that run 4 has
  // reached it.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/bakery") > 1; }));
  form->StopButton->click();
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));  // 4: stopped

  RunHistoryWindow& history = OpenHistory(*form);
  ASSERT_EQ(history.Rows().size(), 4u);
  EXPECT_EQ(ShownIds(history), (std::vector<std::int64_t>{4, 3, 2, 1})) << "newest first";
  using C = RunHistoryWindow::Column;
  // Indexed by id - 1. The cut-off run has an empty loss cell, while the complete and the stopped
  // runs without losses show "0".
  const std::vector<std::vector<std::string>> expected = {
      // id 1..4: categories, test export, state, collected, lost
      {"Молочные", "", "прервана", "2 из 3", ""},
      {"Молочные", "да", "завершена", "3 из 3", "0"},
      {"Хлеб", "", "завершена", "2 из 3", "страниц каталога: 0, карточек: 1"},
      {"Молочные, Хлеб", "", "остановлена", "0", "0"}};
  for (std::int64_t id = 1; id <= 4; ++id) {
    SCOPED_TRACE(id);
    const std::vector<std::string>& row = expected[static_cast<std::size_t>(id - 1)];
    EXPECT_EQ(Cell(history, id, C::Categories), row[0]);
    EXPECT_EQ(Cell(history, id, C::TestExport), row[1]);
    EXPECT_EQ(Cell(history, id, C::State), row[2]);
    EXPECT_EQ(Cell(history, id, C::Collected), row[3]);
    EXPECT_EQ(Cell(history, id, C::Lost), row[4]);
    // Only run 1 was cut off before it could end, so only its end time is empty.
    EXPECT_EQ(Cell(history, id, C::Ended).empty(), id == 1);
  }

  // Ascending order puts run 4 with 0 first and run 2 with 3 last. Runs 1 and 3 both have 2, so
  // their order between the two is left unchecked.
  history.Runs->sortItems(C::Collected, Qt::AscendingOrder);
  EXPECT_EQ(ShownIds(history).front(), 4);
  EXPECT_EQ(ShownIds(history).back(), 2);
  history.Runs->sortItems(C::Started, Qt::AscendingOrder);
  EXPECT_EQ(ShownIds(history), (std::vector<std::int64_t>{1, 2, 3, 4}));

  // The odd capitals show that case does not matter, and run 4 shows that a part of the cell is
  // enough. The matches keep the ascending order set just before.
  history.Filter->setText(QString::fromUtf8("хЛЕБ"));
  EXPECT_EQ(ShownIds(history), (std::vector<std::int64_t>{3, 4}));
  history.Filter->setText(QString::fromUtf8("молоч"));
  EXPECT_EQ(ShownIds(history), (std::vector<std::int64_t>{1, 2, 4}));
  history.Filter->clear();
  EXPECT_EQ(ShownIds(history).size(), 4u);
}

TEST_F(WindowHistory, OpenWritesTheWorkbookWithItsChangesOnceAndOpensItAgain) {
  auto form = MakeWindow();
  RunToEnd(*form, {1});
  Catalog changed = TwoCategories();
  // One renamed producer between two otherwise equal runs gives run 2 exactly one change: 0 new, 0
  // gone, 1 changed.
  changed.categories[0].producers[1].name = "Производитель обновлён";
  server.SetPages(CatalogSite(changed));
  RunToEnd(*form, {1});
  // Each run has opened its own workbook at its end. These two are the base for the counts below,
  // so the first opening from the history is the third.
  ASSERT_EQ(opener->OpenedFiles().size(), 2u);

  RunHistoryWindow& history = OpenHistory(*form);
  EXPECT_EQ(Cell(history, 2, RunHistoryWindow::Changes), "новых 0, пропало 0, изменилось 1");
  Select(history, 2);
  EXPECT_NE(history.LogView->toPlainText().toStdString().find(": Сбор данных завершен"),
            std::string::npos)
      << "the run's stored log lines";
  EXPECT_TRUE(history.LogView->isReadOnly());
  history.OpenButton->click();
  ASSERT_TRUE(Settled(history));
  ASSERT_EQ(opener->OpenedFiles().size(), 3u);
  const std::filesystem::path written = opener->OpenedFiles().back();
  EXPECT_NE(written, opener->OpenedFiles()[1]) << "a workbook of its own";
  // Compares only what follows the first ": " of the status, because the text before it differs
  // from run to run. The message has a ": " of its own, so searching from the end would cut too
  // much.
  EXPECT_EQ(history.Status->text().toStdString().substr(history.Status->text().toStdString().find(": ") + 2),
            "Файл с результатами: " + written.string());
  EXPECT_EQ(RowsOf(written), DairyCards());
  const ReadWorkbook book = ReadXlsx(written);
  ASSERT_EQ(book.laterSheets.size(), 1u);
  EXPECT_EQ(book.laterSheets[0].title, "Изменения");
  EXPECT_EQ(book.laterSheets[0].cells.at("C2").value, "Производитель обновлён");

  // The time of the last write is kept to show that the second opening leaves the file alone: the
  // same path by itself would not rule out that it was written over.
  const auto writtenAt = std::filesystem::last_write_time(written);
  // Emits the table's signal directly, which tests the double click without needing mouse
  // positions.
  history.Runs->cellDoubleClicked(TableRow(history, 2), 0);
  ASSERT_TRUE(Settled(history));
  ASSERT_EQ(opener->OpenedFiles().size(), 4u);
  EXPECT_EQ(opener->OpenedFiles().back(), written) << "there and unchanged: opened again";
  EXPECT_EQ(std::filesystem::last_write_time(written), writtenAt);

  // Appending bytes changes both the size and the write time of the file, so it no longer counts
  // as the one the window wrote. The next opening must make another workbook and not show the
  // altered one.
  std::ofstream(written, std::ios::app) << "changed";
  history.OpenButton->click();
  ASSERT_TRUE(Settled(history));
  ASSERT_EQ(opener->OpenedFiles().size(), 5u);
  EXPECT_NE(opener->OpenedFiles().back(), written) << "changed since: written anew";
  EXPECT_EQ(RowsOf(opener->OpenedFiles().back()), DairyCards());
}

TEST_F(WindowHistory, SaveAsWritesXlsxOrCsvWhereTheUserChose) {
  auto form = MakeWindow();
  RunToEnd(*form, {2});
  RunHistoryWindow& history = OpenHistory(*form);
  Select(history, 1);
  TempFolder saved;
  chosenFile = saved.path() / "хлеб.xlsx";
  history.SaveAsButton->click();
  ASSERT_TRUE(Settled(history));
  // rfind with position 0 matches only at the start, so this is a prefix check that leaves the
  // rest of the proposed name open.
  EXPECT_EQ(suggested.rfind("Производители ", 0), 0u) << suggested;
  const std::vector<std::string> bakery = {server.Url("/producers/bakery-1"),
                                           server.Url("/producers/bakery-2"),
                                           server.Url("/producers/bakery-3")};
  EXPECT_EQ(RowsOf(chosenFile), bakery);

  // The capitals in the extension show that the format is chosen without regard to case.
  chosenFile = saved.path() / "хлеб.CSV";
  std::ofstream(chosenFile) << "the file the dialog agreed to replace";
  history.SaveAsButton->click();
  ASSERT_TRUE(Settled(history));
  const ReadCsvFile csv = ReadCsv(chosenFile);
  // One heading row and three cards. Text left over from the file that was there before would
  // break the count or the heading check.
  ASSERT_EQ(csv.rows.size(), 4u);
  EXPECT_EQ(csv.rows[0][0], "Раздел");
  for (std::size_t i = 0; i < bakery.size(); ++i) EXPECT_EQ(csv.rows[i + 1].back(), bakery[i]);
  EXPECT_TRUE(csv.byteOrderMark);
  EXPECT_EQ(history.Status->text().toStdString().substr(history.Status->text().toStdString().find(": ") + 2),
            "Файл сохранён: " + chosenFile.string());
}

// «Продолжить» of the run left interrupted, unanswered at start or dismissed by «Нет».
void WindowHistory::ContinueFromTheHistory(bool dismissed) {
  LeaveAnInterruptedRun();
  auto form = dismissed ? OfferedWindow(QMessageBox::No) : MakeWindow();
  if (dismissed) {
    // The dismissal writes its own log. Waiting for that log to end makes sure the new state is
    // stored before the history reads it.
    ASSERT_TRUE(PumpUntil([&] { return form->ShownLogEnded(); }));
  }
  RunHistoryWindow& history = OpenHistory(*form);
  ASSERT_EQ(history.Rows().size(), 1u);
  const std::int64_t id = history.Rows().front().id;
  EXPECT_EQ(Cell(history, id, RunHistoryWindow::State), dismissed ? "не продолжена" : "прервана");
  Select(history, id);
  ASSERT_TRUE(history.ContinueButton->isEnabled());
  history.ContinueButton->click();
  ASSERT_TRUE(form->CurrentRun());
  EXPECT_FALSE(history.ContinueButton->isEnabled()) << "a run goes";
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));

  EXPECT_EQ(RowsOf(opener->OpenedFiles().back()), DairyCards());
  // The counts span both programs' requests. The list and the first card were fetched before the
  // break and are not asked for again, which leaves one request each. The third card was under way
  // at the break, so it is asked for a second time.
  EXPECT_EQ(server.RequestCount("/catalog/dairy"), 1) << "the card list is taken over";
  EXPECT_EQ(server.RequestCount("/producers/dairy-1"), 1);
  EXPECT_EQ(server.RequestCount("/producers/dairy-3"), 2);
  ASSERT_TRUE(Settled(history));
  // The continued run keeps its id, so the same row changes its state and no second run appears.
  EXPECT_EQ(Cell(history, id, RunHistoryWindow::State), "завершена");
  EXPECT_EQ(Cell(history, id, RunHistoryWindow::Collected), "3 из 3");
}

TEST_F(WindowHistory, ContinueOfAnInterruptedRunGivesTheRowsOfAnUninterruptedOne) {
  ContinueFromTheHistory(false);
}

TEST_F(WindowHistory, ContinueOfADismissedRunGivesTheRowsOfAnUninterruptedOne) {
  ContinueFromTheHistory(true);
}

TEST_F(WindowHistory, ForgetAsksAndLeavesTheOtherRunsAsTheyWere) {
  auto form = MakeWindow();
  RunToEnd(*form, {1});
  RunToEnd(*form, {2});
  // Copies taken before the deletion, so that run 2 can be compared with its own earlier content
  // afterwards.
  const std::vector<std::string> keptLines = *Store().RunLogLines(2);
  const std::vector<ProducerRecord> keptRecords = *Store().RunRecords(2);
  RunHistoryWindow& history = OpenHistory(*form);
  Select(history, 1);
  {
    // The closer must exist before the click, because the message box blocks inside click() until
    // something answers it.
    MessageBoxCloser closer(QMessageBox::No);
    history.ForgetButton->click();
    ASSERT_TRUE(closer.seen());
    EXPECT_EQ(closer.seen()->title, "История выгрузок");
    EXPECT_EQ(closer.seen()->text.rfind("Удалить выгрузку, начатую ", 0), 0u) << closer.seen()->text;
  }
  ASSERT_TRUE(Settled(history));
  EXPECT_EQ(history.Rows().size(), 2u) << "«Нет» keeps it";
  {
    MessageBoxCloser closer(QMessageBox::Yes);
    history.ForgetButton->click();
  }
  ASSERT_TRUE(Settled(history));
  ASSERT_EQ(history.Rows().size(), 1u);
  EXPECT_EQ(history.Rows()[0].id, 2);
  EXPECT_FALSE(Store().RunRecords(1));
  EXPECT_EQ(*Store().RunRecords(2), keptRecords);
  EXPECT_EQ(*Store().RunLogLines(2), keptLines);
  // The dereference takes the answer out of the store's result, and the answer tells whether the
  // card is known. Cards seen only by the deleted run are forgotten with it, while those of run 2
  // stay known.
  EXPECT_TRUE(*Store().Sighting(server.Url("/producers/bakery-1")));
  EXPECT_FALSE(*Store().Sighting(server.Url("/producers/dairy-1")));
}

TEST_F(WindowHistory, WhileARunGoesOnlyEndedRunsCanBeOpenedOrSaved) {
  auto form = MakeWindow();
  RunToEnd(*form, {1});
  RunHistoryWindow& history = OpenHistory(*form);
  Select(history, 1);
  // The order is open, save as, continue, delete. All the lists below are to be read that way.
  const auto enabled = [&] {
    return std::vector<bool>{history.OpenButton->isEnabled(), history.SaveAsButton->isEnabled(),
                             history.ContinueButton->isEnabled(), history.ForgetButton->isEnabled()};
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true}));

  server.SetFault("/catalog/bakery", Fault::Stalls(20s));
  SelectRows(*form, {2});
  form->StartButton->click();
  // Run 1 took only the dairy row, so the first request for the bakery list already belongs to the
  // new run.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/catalog/bakery") > 0; }));
  ASSERT_TRUE(Settled(history));
  ASSERT_EQ(history.Rows().size(), 2u) << "the run that goes is listed";
  EXPECT_EQ(history.Selected()->id, 1) << "the selection stays";
  // Deleting is barred during a run even for a run that has ended, while opening and saving it
  // stay possible.
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false}));
  Select(history, 2);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false}));

  form->StopButton->click();
  ASSERT_TRUE(PumpUntil([&] { return RunFinished(*form); }));
  ASSERT_TRUE(Settled(history));
  // Run 2 is still selected. Having been stopped by the user, it can be opened, saved and deleted,
  // but not continued as a cut-off run can.
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, true}));
}

}  // namespace
