// The window as the run's view and the run control's view, the category list loading
// and the start-up checks of the first show.
#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "app/environment_check.h"
#include "app/window/main_window.h"
#include "tests/app/window_test_support.h"

namespace {

// Drives a TMainForm through the calls a run and its control make, then compares what the form
// keeps with what its widgets show. Each test gets a fresh temporary folder that stands for the
// program's folder, and a run maker that counts its calls and returns null, so no run starts. The
// form shows lines and progress at a later tick, so a test that looks at the memo or the bar first
// handles events with PumpUntilShown, while LogLines and the progress getters need no wait. A
// MessageBoxCloser has to exist before the call that opens a box, because that call returns once
// the box is closed.
class WindowView : public ::testing::Test {
 protected:
  MainFormSetup FormSetup(const std::filesystem::path& directory) {
    MainFormSetup setup;
    setup.displayName = "catalog.test";
    setup.folders = PortableFolders(directory);
    // The lambda keeps `this` to reach runsMade, so a form built from this setup must be gone
    // before the fixture is. The tests hold their forms as locals of the test body, which ends
    // first.
    setup.makeRun = [this](RunView&, WindowHandOff&,
                           std::shared_ptr<const InterruptedRun>) -> std::shared_ptr<RunHandle> {
      ++runsMade;
      return nullptr;
    };
    return setup;
  }

  // Binary mode writes the bytes as given, so a byte order mark and \r\n reach the reader
  // unchanged. The temporary stream closes at the end of the statement, so the file is complete
  // before a form reads it.
  void WriteCategories(const std::string& content) {
    std::ofstream(folder.path() / "categories.txt", std::ios::binary) << content;
  }

  // The caption ends with the displayName that FormSetup gives; change one and the title checks
  // fail until the other follows.
  static std::string Caption() { return "Парсер производителей с сайта catalog.test"; }

  TempFolder folder;
  int runsMade = 0;
};

// No events are handled here, so both ways of adding a line must be readable at once, in call
// order and in the same log.
TEST_F(WindowView, LogMemoAppendsReadsBackAndClears) {
  TMainForm form(FormSetup(folder.path()));
  form.AppendLine("01.02.2024 10:00:00: один");
  form.AppendLogLine("01.02.2024 10:00:01: два");
  EXPECT_EQ(form.LogLines(),
            (std::vector<std::string>{"01.02.2024 10:00:00: один", "01.02.2024 10:00:01: два"}));
  form.ClearLog();
  EXPECT_TRUE(form.LogLines().empty());
}

// What the run hands over is kept at once and read back unchanged, and shown together at
// the next tick of the display, not at each hand-off: a line cleared before the tick is
// never shown.
TEST_F(WindowView, KeepsLinesAndProgressAtOnceAndShowsThemTogetherAtTheNextTick) {
  TMainForm form(FormSetup(folder.path()));
  form.show();
  // This line is added and cleared before any event is handled. The text compared after the tick
  // must start with the line added after the clear, which proves that the clear also drops lines
  // still waiting to be shown.
  form.AppendLine("01.02.2024 10:00:00: старый");
  form.ClearLog();
  form.AppendLine("01.02.2024 10:00:01: один");
  form.AppendLine("01.02.2024 10:00:02: два");
  form.SetProgressMax(8);
  form.SetProgressPosition(3);
  EXPECT_EQ(form.ProgressPosition(), 3);
  EXPECT_EQ(form.ProgressMax(), 8);
  // Nothing since show() has handled events, so no timer of the display can have fired: the values
  // read back as 3 of 8 while the memo is empty and the bar stands at 0.
  EXPECT_TRUE(form.LogsMemo->document()->isEmpty()) << "nothing painted per hand-off";
  EXPECT_EQ(form.ProgressBar->value(), 0);
  EXPECT_TRUE(form.DisplayPending());

  ASSERT_TRUE(PumpUntilShown(form));
  EXPECT_EQ(form.LogsMemo->toPlainText().toStdString(),
            "01.02.2024 10:00:01: один\n01.02.2024 10:00:02: два");
  EXPECT_EQ(form.ProgressBar->value(), 3);
  EXPECT_EQ(form.ProgressBar->maximum(), 8);

  // Read back before the tick, the lines waiting come in their place, after those shown.
  form.AppendLine("01.02.2024 10:00:03: три");
  EXPECT_EQ(form.LogLines(), (std::vector<std::string>{"01.02.2024 10:00:01: один",
                                                       "01.02.2024 10:00:02: два",
                                                       "01.02.2024 10:00:03: три"}));
  // No event is handled between the append and this check, so the third block did not come from a
  // tick: reading the log back moved the waiting line into the memo.
  EXPECT_EQ(form.LogsMemo->document()->blockCount(), 3);
}

// Sends one key press and its release to the widget with the keyboard focus.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
  // sendEvent delivers before it returns, so the events can live on the stack and the caller can
  // check the effect on the next line. `text` is what the key would insert; it stays empty for
  // keys such as Delete and for shortcuts.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

TEST_F(WindowView, LogMemoTakesNoTypingYetSelectsCopiesAndScrolls) {
  TMainForm form(FormSetup(folder.path()));
  form.show();
  std::vector<std::string> lines;
  // There must be more lines than the memo can show at once, or PageDown further down would have
  // nothing to scroll.
  for (int n = 0; n < 60; ++n) lines.push_back("01.02.2024 10:00:00: строка " + std::to_string(n));
  for (const std::string& line : lines) form.AppendLine(line);
  ASSERT_TRUE(PumpUntilShown(form));
  form.LogsMemo->setFocus();
  // At the start of the text Delete has a character after the cursor to remove and PageDown has
  // room below. With the cursor at the end, neither key could show a difference.
  form.LogsMemo->moveCursor(QTextCursor::Start);
  // Gives Ctrl+V something to insert; with an empty clipboard the paste check would pass whatever
  // the memo did.
  QGuiApplication::clipboard()->setText("вставка");

  PressKey(form.LogsMemo, Qt::Key_X, Qt::NoModifier, "x");
  PressKey(form.LogsMemo, Qt::Key_Return, Qt::NoModifier, "\r");
  PressKey(form.LogsMemo, Qt::Key_Delete);
  PressKey(form.LogsMemo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(form.LogLines(), lines) << "typed text would go into the saved log";

  const int top = form.LogsMemo->verticalScrollBar()->value();
  PressKey(form.LogsMemo, Qt::Key_PageDown);
  EXPECT_GT(form.LogsMemo->verticalScrollBar()->value(), top);

  PressKey(form.LogsMemo, Qt::Key_A, Qt::ControlModifier);
  PressKey(form.LogsMemo, Qt::Key_C, Qt::ControlModifier);
  // The copied text is expected with a line break between lines and none after the last, so the
  // separator goes before each line except the first.
  std::string all;
  for (const std::string& line : lines) all += (all.empty() ? "" : "\n") + line;
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), all);
  EXPECT_EQ(form.LogLines(), lines);
}

// The kept numbers and the shown ones may differ: the getters return exactly what was set, while
// the bar is held to its range. One form serves all the cases, so each also starts from the range
// the case before it left.
TEST_F(WindowView, ProgressReadsBackWhatTheRunSetAndShowsItWithinRange) {
  TMainForm form(FormSetup(folder.path()));
  struct Case {
    int maximum, position, shownValue;
  };
  // Position 7 of 3 shows 3, and -2 of 5 shows 0, yet both read back unchanged. A maximum of 0
  // must not reach the bar as such, because Qt draws a bar whose minimum and maximum are both 0 as
  // busy. The last case is the largest 32-bit int, where adding one to either value would
  // overflow.
  for (const Case& c : {Case{0, 0, 0}, Case{10, 4, 4}, Case{10, 10, 10}, Case{3, 7, 3},
                        Case{5, -2, 0}, Case{2147483647, 2147483647, 2147483647}}) {
    form.SetProgressMax(c.maximum);
    form.SetProgressPosition(c.position);
    EXPECT_EQ(form.ProgressMax(), c.maximum);
    EXPECT_EQ(form.ProgressPosition(), c.position);
    ASSERT_TRUE(PumpUntilShown(form));
    EXPECT_EQ(form.ProgressBar->value(), c.shownValue) << c.maximum << "/" << c.position;
    EXPECT_GT(form.ProgressBar->maximum(), 0) << "never the busy animation";
  }
  form.SetProgressHint("4 из 10, осталось 6");
  // Read without handling events first: unlike the position, the hint has to be on the bar as soon
  // as it is set.
  EXPECT_EQ(form.ProgressBar->toolTip(), QString::fromUtf8("4 из 10, осталось 6"));
}

TEST_F(WindowView, RunControlsAndResumeTimer) {
  TMainForm form(FormSetup(folder.path()));
  form.SetCategoryListEnabled(false);
  form.SetTestExportEnabled(false);
  form.SetStartEnabled(false);
  EXPECT_FALSE(form.CatsListBox->isEnabled() || form.CheckBox1->isEnabled() ||
               form.StartButton->isEnabled());
  // Turning off the list, the check box and the start button must leave these two usable, so that
  // a run can still be paused or stopped.
  EXPECT_TRUE(form.PauseButton->isEnabled() && form.StopButton->isEnabled());
  form.SetCategoryListEnabled(true);
  form.SetTestExportEnabled(true);
  form.SetStartEnabled(true);
  EXPECT_TRUE(form.CatsListBox->isEnabled() && form.CheckBox1->isEnabled() &&
              form.StartButton->isEnabled());

  // Only the timer's state and interval are checked; the test does not wait the 30 seconds for it
  // to fire.
  form.ArmResumeTimer(30000);
  EXPECT_TRUE(form.ResumeTimer->isActive());
  EXPECT_EQ(form.ResumeTimer->interval(), 30000);
  form.DisableResumeTimer();
  EXPECT_FALSE(form.ResumeTimer->isActive());

  EXPECT_TRUE(form.TestExportChecked());
  form.CheckBox1->setChecked(false);
  EXPECT_FALSE(form.TestExportChecked());
}

// The result depends on the rows, not on the order of selecting. Rows 4, 3, 1 and 2 are selected
// in that order, and the URLs come back for rows 1, 2, 3, 4: A's, B's empty one, C's, and nullopt
// for the row that carries no value. An empty URL and a missing one stay distinct.
TEST_F(WindowView, SelectionIsReadInRowOrderWithEachRowsUrl) {
  TMainForm form(FormSetup(folder.path()));
  form.CatsListBox->ShowEntries({{"Группа", "0"}, {"A", "https://h/a"}, {"B", ""},
                                 {"C", "https://h/c?x=1"}});
  // Passing the list as parent appends the item as row 4 and gives the list ownership of it. It
  // bypasses ShowEntries, so no URL is attached.
  new QListWidgetItem("без значения", form.CatsListBox);
  EXPECT_FALSE(form.AnyCategorySelected());
  EXPECT_TRUE(form.SelectedListingUrls().empty());
  for (int row : {4, 3, 1, 2}) form.CatsListBox->item(row)->setSelected(true);
  EXPECT_TRUE(form.AnyCategorySelected());
  const std::vector<std::optional<std::string>> expected{"https://h/a", "", "https://h/c?x=1",
                                                         std::nullopt};
  EXPECT_EQ(form.SelectedListingUrls(), expected);
}

// The path is always logged; the opener's failure (a non-zero exit status, or no such
// program) adds the line that asks the user to open the file; an opener still running
// after the wait counts as having opened it.
TEST_F(WindowView, ShowResultsLogsThePathAndWhetherTheOpenerFailed) {
  struct Case {
    const char* name;
    int exitStatus;
    bool lingers;
    bool programThere;
    bool failureLine;
  };
  const Case cases[] = {
      {"opener exits 0", 0, false, true, false},
      {"opener exits 1", 1, false, true, true},
      {"opener exits 4", 4, false, true, true},
      {"no opener program", 0, false, false, true},
      {"opener runs past the wait", 1, true, true, false},
  };
  // The name holds blanks. The opener notes its first argument alone, so the recorded path matches
  // only when the whole path arrives as one argument. The file itself is not created, as the
  // opener just writes down the name.
  const std::filesystem::path file = folder.path() / "Производители 2024-02-01 10-00-00.xlsx";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeOpener opener(c.exitStatus, c.lingers);
    MainFormSetup setup = FormSetup(folder.path());
    setup.resultsOpener = c.programThere ? opener.program().string()
                                         : (folder.path() / "no-such-opener").string();
    // The lingering opener sleeps two seconds, so a 300 ms wait ends before its exit status 1 is
    // known and no failure line is due. The other cases get ten seconds, ample for a short script
    // to end and report its status.
    setup.openerWait = std::chrono::milliseconds(c.lingers ? 300 : 10000);
    TMainForm form(std::move(setup));
    form.ShowResults(file);
    const std::vector<std::string> lines = form.LogLines();
    ASSERT_EQ(lines.size(), c.failureLine ? 2u : 1u);
    EXPECT_TRUE(lines[0].ends_with(": Файл с результатами: " + file.string())) << lines[0];
    if (c.failureLine) {
      EXPECT_TRUE(lines[1].ends_with(
          ": Не удалось открыть файл с результатами, откройте его сами: " + file.string()))
          << lines[1];
    }
    if (c.programThere && !c.lingers) {
      EXPECT_EQ(opener.OpenedFiles(), std::vector<std::filesystem::path>{file});
    }
  }
}

// A folder name with control characters still gives one line each, with blanks for them.
TEST_F(WindowView, ResultsLinesStayOneLineWhateverThePathHolds) {
  // Exit status 1 brings the failure line as well, so both lines that carry the path are checked.
  const FakeOpener opener(1, false);
  MainFormSetup setup = FormSetup(folder.path());
  setup.resultsOpener = opener.program().string();
  TMainForm form(std::move(setup));
  form.ShowResults(folder.path() / "new\nline\ttab\x1B.xlsx");
  const std::vector<std::string> lines = form.LogLines();
  ASSERT_EQ(lines.size(), 2u);
  // Each control character becomes one blank: \n, \t and \x1B turn "new\nline\ttab\x1B.xlsx" into
  // "new line tab .xlsx".
  const std::string shown = (folder.path() / "new line tab .xlsx").string();
  for (const std::string& line : lines) EXPECT_TRUE(line.ends_with(shown)) << line;
}

TEST_F(WindowView, StartWithNothingSelectedShowsTheMessageAndMakesNoRun) {
  TMainForm form(FormSetup(folder.path()));
  form.CatsListBox->ShowEntries({{"A", "https://h/a"}});
  form.show();
  MessageBoxCloser closer;
  form.StartButton->click();
  ASSERT_TRUE(closer.seen().has_value());
  EXPECT_EQ(closer.seen()->title, Caption());
  EXPECT_EQ(closer.seen()->text, "Ни одна рубрика не выбрана! Выберите одну или несколько рубрик!");
  EXPECT_EQ(closer.seen()->icon, QMessageBox::NoIcon);
  EXPECT_EQ(closer.seen()->buttons, QMessageBox::Ok);
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // Manhattan length adds the horizontal and vertical offsets. A few pixels are allowed because
  // centres of rectangles are rounded to whole pixels.
  EXPECT_LE((closer.seen()->frame.center() - screenCentre).manhattanLength(), 4);
  EXPECT_EQ(runsMade, 0);
  EXPECT_EQ(form.CurrentRun(), nullptr);
  EXPECT_TRUE(form.LogLines().empty());
}

TEST_F(WindowView, LoadCatsListFillsTheListFromTheFileBesideTheExecutable) {
  // Three rows come of this. The byte order mark is dropped, and the first line, having no "=",
  // gets the value "0". The second keeps its leading blanks and splits at the first "=", so the
  // later ones stay in the URL. The lone "=" is a row with empty text and an empty URL. The \r is
  // not part of any value, and the last \n starts no fourth row.
  WriteCategories("\xEF\xBB\xBFСтройка\r\n  Кирпич=https://h/c/brick?page=1&a=b\r\n=\n");
  TMainForm form(FormSetup(folder.path()));
  // An entry from before the load; a count of 3 rather than 4 afterwards shows that loading
  // replaces the list instead of adding to it.
  form.CatsListBox->ShowEntries({{"старое", "0"}});
  form.LoadCatsList();
  ASSERT_EQ(form.CatsListBox->count(), 3);
  EXPECT_EQ(form.CatsListBox->item(0)->text(), QString::fromUtf8("Стройка"));
  EXPECT_EQ(form.CatsListBox->item(1)->text(), QString::fromUtf8("  Кирпич"));
  EXPECT_EQ(form.CatsListBox->item(2)->text(), "");
  form.CatsListBox->selectAll();
  const std::vector<std::optional<std::string>> expected{"0", "https://h/c/brick?page=1&a=b", ""};
  EXPECT_EQ(form.SelectedListingUrls(), expected);
}

TEST_F(WindowView, LoadCatsListReportsAMissingOrUnreadableFileAndKeepsTheList) {
  TMainForm form(FormSetup(folder.path()));
  form.CatsListBox->ShowEntries({{"старое", "0"}});
  const std::filesystem::path file = folder.path() / "categories.txt";
  // Nothing there, and a folder of that name: both are a missing file.
  for (const bool folderThere : {false, true}) {
    SCOPED_TRACE(folderThere);
    if (folderThere) std::filesystem::create_directory(file);
    // A closer records one box and then stops polling, so each pass needs its own.
    MessageBoxCloser closer;
    form.LoadCatsList();
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, "Архив распакован не полностью");
    EXPECT_EQ(closer.seen()->text,
              "Программа не нашла файл с рубриками, Вам необходимо распаковать архив программы "
              "полностью, со всеми файлами");
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Warning);
    EXPECT_EQ(closer.seen()->buttons, QMessageBox::Ok);
    EXPECT_EQ(form.CatsListBox->count(), 1);
  }

  // Removes the directory left by the second pass, since the link needs that name free.
  std::filesystem::remove(file);
  std::filesystem::create_symlink("categories.txt", file);  // a loop of links: ELOOP on open
  {
    MessageBoxCloser closer;
    form.LoadCatsList();
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, Caption());
    // Just the file's name is looked for, so the check does not depend on how the rest of the
    // error is worded.
    EXPECT_NE(closer.seen()->text.find("categories.txt"), std::string::npos) << closer.seen()->text;
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Critical);
  }
  ASSERT_EQ(form.CatsListBox->count(), 1);
  EXPECT_EQ(form.CatsListBox->item(0)->text(), QString::fromUtf8("старое"));
}

// An error escaping the load is shown as the default error display shows it, and the
// window still opens.
TEST_F(WindowView, FormShowShowsAnErrorEscapingTheLoadAndStillOpens) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string shown;
  };
  const Case cases[] = {
      {"std::exception", [] { throw std::length_error("слишком длинная строка"); },
       "слишком длинная строка"},
      {"anything else", [] { throw 42; }, "Неизвестная ошибка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainFormSetup setup = FormSetup(folder.path());
    // `c` is an element of `cases`, which outlives the form, so capturing it by reference is
    // sound. Both raise functions throw, so the return after the call merely satisfies the
    // lambda's type.
    setup.readCategories = [&c](const std::filesystem::path&) -> CategoryFileReading {
      c.raise();
      return {};
    };
    TMainForm form(std::move(setup));
    MessageBoxCloser closer;
    // A failed load does not count as a failed start: true comes back although the list stays
    // empty. Compare the temporary folder test, where false means that the program must not go on.
    EXPECT_TRUE(form.FormShow());
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, Caption());
    EXPECT_EQ(closer.seen()->text, c.shown);
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Critical);
    EXPECT_EQ(closer.seen()->buttons, QMessageBox::Ok);
    EXPECT_EQ(form.CatsListBox->count(), 0);
  }
}

TEST_F(WindowView, FormShowRefusesATempFolderAndLoadsNothing) {
  const std::filesystem::path temp = folder.path() / "TEMP";
  std::filesystem::create_directory(temp);
  // The file is valid and would give one row, so the count of 0 below shows that the folder check
  // stops the start before the list is read.
  std::ofstream(temp / "categories.txt") << "A=https://h/a\n";
  TMainForm form(FormSetup(temp));
  MessageBoxCloser closer;
  EXPECT_FALSE(form.FormShow());
  ASSERT_TRUE(closer.seen().has_value());
  EXPECT_EQ(closer.seen()->title, "Внимание!");
  EXPECT_EQ(closer.seen()->text, EnvironmentMessageText(EnvironmentProblem::RunFromTempFolder));
  EXPECT_EQ(closer.seen()->icon, QMessageBox::NoIcon);
  EXPECT_EQ(closer.seen()->buttons, QMessageBox::Ok);
  EXPECT_EQ(form.CatsListBox->count(), 0);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(WindowView, FormShowLoadsTheListWhenTheChecksPass) {
  // The last line has no line break and must still become a row.
  WriteCategories("A=https://h/a\nB=https://h/b");
  TMainForm form(FormSetup(folder.path()));
  EXPECT_TRUE(form.FormShow());
  EXPECT_EQ(form.CatsListBox->count(), 2);
}

// Installed: no archive checks on the program's folder (here named Temp), categories.txt
// from the config folder, and a missing one is asked for in that folder.
TEST_F(WindowView, AnInstalledProgramReadsItsCategoriesFromTheConfigFolder) {
  const std::filesystem::path program = folder.path() / "Temp";
  std::filesystem::create_directory(program);
  // Starts from the portable layout and then changes the way and the config folder. With the way
  // left portable, a program folder of this name would be expected to fail the check.
  ProgramFolders installed = PortableFolders(program);
  installed.way = FolderWay::Installed;
  installed.configFolder = folder.path() / "config";
  // The config folder exists but is empty, so the message is about the missing file and not about
  // a missing folder.
  std::filesystem::create_directory(installed.configFolder);
  MainFormSetup setup = FormSetup(program);
  setup.folders = installed;
  TMainForm form(std::move(setup));
  {
    MessageBoxCloser closer;
    EXPECT_TRUE(form.FormShow());
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, "Не найден файл с рубриками");
    EXPECT_EQ(closer.seen()->text,
              "Программа не нашла файл с рубриками categories.txt. Положите его в папку " +
                  installed.configFolder.string());
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Warning);
    EXPECT_EQ(form.CatsListBox->count(), 0);
  }
  // Once the file is in place the same form loads it on the next call, with no need to build the
  // window again.
  std::ofstream(installed.configFolder / "categories.txt") << "A=https://h/a\nB=https://h/b";
  form.LoadCatsList();
  EXPECT_EQ(form.CatsListBox->count(), 2);
}

}  // namespace
