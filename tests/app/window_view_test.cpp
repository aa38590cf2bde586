// The window as the watcher of a run's log and the run control's view, the category list
// loading and the start-up checks of the first show.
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

// Drives a real TMainForm from the test thread and checks what it keeps, shows and enables. The
// fixture gives each form a session of its own over a temporary folder; the tests then feed the
// form through a RunLog, through key presses and clicks, or through a categories file on disk.
// What is added to a followed log reaches the form only while events are pumped, so the tests wait
// with PumpUntil or PumpUntilShown before they look. Where a message box is expected, a
// MessageBoxCloser is created before the call that opens it and is read after that call returns.
class WindowView : public ::testing::Test {
 protected:
  // The form gets a bare pointer, so the session stays in the fixture, which outlives the locals
  // of a test body. Sessions live on the heap, so a second call that grows the vector leaves
  // earlier pointers valid.
  MainFormSetup FormSetup(const ProgramFolders& folders) {
    sessions.push_back(QuietSession(folders));
    return {"catalog.test", sessions.back().get(), nullptr};
  }
  MainFormSetup FormSetup(const std::filesystem::path& directory) {
    return FormSetup(PortableFolders(directory));
  }

  // Binary mode keeps "\r\n" and a byte order mark exactly as the test spells them. The temporary
  // stream is closed at the end of the statement, so the file is complete when the method returns.
  void WriteCategories(const std::string& content) {
    std::ofstream(folder.path() / "categories.txt", std::ios::binary) << content;
  }

  // Contains the same "catalog.test" that FormSetup passes to the form; change the two together.
  static std::string Caption() { return "Парсер производителей с сайта catalog.test"; }

  // Declared before the sessions, so it is destroyed after them.
  TempFolder folder;
  std::vector<std::unique_ptr<ProgramSession>> sessions;  // outlive the windows on them
};

// The memo shows the log it follows from its first line on, in place of what it held, and
// takes each later line of it; lines of the window's own come after.
TEST_F(WindowView, ShowsTheLogItFollowsAndItsLaterLines) {
  TMainForm form(FormSetup(folder.path()));
  form.AppendLine("01.02.2024 10:00:00: строка окна");
  auto log = std::make_shared<RunLog>();
  log->Add("один");
  form.ShowLog(log, false);
  log->Add("два");
  // Two lines mean that the window's earlier line is gone: with it there would be three.
  ASSERT_TRUE(PumpUntil([&] { return form.LogLines().size() == 2; }));
  EXPECT_EQ(form.LogLines(), log->Lines());
  form.AppendLine("01.02.2024 10:00:03: своя");
  log->Add("три");
  ASSERT_TRUE(PumpUntil([&] { return form.LogLines().size() == 4; }));
  EXPECT_EQ(form.LogLines()[2], "01.02.2024 10:00:03: своя");
  EXPECT_EQ(form.LogLines()[3], log->Lines()[2]);

  // A log no longer followed brings nothing more.
  auto next = std::make_shared<RunLog>();
  form.ShowLog(next, false);
  log->Add("четыре");
  next->Add("пять");
  ASSERT_TRUE(PumpUntil([&] { return form.LogLines().size() == 1; }));
  // The size is already 1 here; the extra pumping gives "четыре" from the old log time to turn up,
  // which the comparison below would then catch.
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(form.LogLines(), next->Lines());
}

// What a log brings is kept at once and read back unchanged, and shown together at the next
// tick of the display, not line by line; what comes while the display waits is read then.
TEST_F(WindowView, KeepsLinesAndProgressAtOnceAndShowsThemTogetherAtTheNextTick) {
  TMainForm form(FormSetup(folder.path()));
  form.show();
  // Lets the first display finish, so that the pending one checked below comes from the log.
  ASSERT_TRUE(PumpUntilShown(form));
  auto log = std::make_shared<RunLog>();
  form.ShowLog(log, false);
  log->Add("один");
  log->Add("два");
  log->SetProgress({3, 8});
  ASSERT_TRUE(PumpUntil([&] { return form.LogLines().size() == 2 && form.ProgressMax() == 8; }));
  EXPECT_EQ(form.ProgressPosition(), 3);
  // The form's getters already hold the new values while the widgets still wait for their refresh,
  // so the widgets are checked only after the next wait.
  EXPECT_TRUE(form.DisplayPending());

  ASSERT_TRUE(PumpUntilShown(form));
  EXPECT_EQ(form.LogsMemo->toPlainText().toStdString(), log->Lines()[0] + "\n" + log->Lines()[1]);
  EXPECT_EQ(form.ProgressBar->value(), 3);
  EXPECT_EQ(form.ProgressBar->maximum(), 8);
  EXPECT_EQ(form.ProgressBar->toolTip(), QString::fromUtf8("3 из 8, осталось 5"));

  // The next line wakes the window; what comes while the display waits is read at its tick.
  log->Add("три");
  // Both conditions must hold at once: the line has arrived and its tick is still to come.
  // Otherwise the additions below would fall after the tick and wake the window afresh.
  ASSERT_TRUE(PumpUntil([&] { return form.LogLines().size() == 3 && form.DisplayPending(); }));
  log->Add("четыре");
  log->SetProgress({4, 8});
  bool readBeforeTheTick = false;
  ASSERT_TRUE(PumpUntil([&] {
    // Collected inside the predicate because the state is visible only between two rounds of
    // events. Position 4 together with a pending display would mean that the log was read ahead of
    // the tick.
    readBeforeTheTick = readBeforeTheTick || (form.ProgressPosition() == 4 && form.DisplayPending());
    return form.ProgressPosition() == 4;
  }));
  EXPECT_FALSE(readBeforeTheTick);
  // No further wait: the fourth line has to come in with the progress, in one read.
  EXPECT_EQ(form.LogLines().size(), 4u);
}

// Sends one key press and its release to the widget with the keyboard focus.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
  // The events go straight to the given widget, whether or not it has the focus. sendEvent handles
  // them before it returns and takes no ownership, so events on the stack are fine and the caller
  // can check the result at once.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

TEST_F(WindowView, LogMemoTakesNoTypingYetSelectsCopiesAndScrolls) {
  TMainForm form(FormSetup(folder.path()));
  form.show();
  std::vector<std::string> lines;
  // Sixty lines are meant to overfill the memo, so that Page Down has somewhere to scroll.
  for (int n = 0; n < 60; ++n) lines.push_back("01.02.2024 10:00:00: строка " + std::to_string(n));
  for (const std::string& line : lines) form.AppendLine(line);
  ASSERT_TRUE(PumpUntilShown(form));
  form.LogsMemo->setFocus();
  // At the start of the text Delete has a character after it to remove; at the end it would do
  // nothing even in an editable memo, and the check would prove nothing.
  form.LogsMemo->moveCursor(QTextCursor::Start);
  // Gives Ctrl+V something to insert. It also differs from the log, so the later clipboard check
  // can pass only if Ctrl+C really copied.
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
  std::string all;
  for (const std::string& line : lines) all += (all.empty() ? "" : "\n") + line;
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), all);
  EXPECT_EQ(form.LogLines(), lines);
}

TEST_F(WindowView, ProgressIsShownWithinRangeWithItsHint) {
  TMainForm form(FormSetup(folder.path()));
  auto log = std::make_shared<RunLog>();
  form.ShowLog(log, false);
  // The maximum comes first here, while SetProgress takes the position first; the call below swaps
  // them.
  struct Case {
    int maximum, position, shownValue, shownMaximum;
    const char* hint;
  };
  // A negative maximum counts as 0, then the position is held between 0 and the maximum: 7 of 3
  // becomes 3 of 3, -2 of 5 becomes 0 of 5 with 5 left, and 1 of -4 becomes 0 of 0. The last case
  // is the top of the int range, where adding even 1 would overflow.
  for (const Case& c : {Case{0, 0, 0, 0, "0 из 0, осталось 0"}, Case{10, 4, 4, 10, "4 из 10, осталось 6"},
                        Case{10, 10, 10, 10, "10 из 10, осталось 0"},
                        Case{3, 7, 3, 3, "3 из 3, осталось 0"}, Case{5, -2, 0, 5, "0 из 5, осталось 5"},
                        Case{-4, 1, 0, 0, "0 из 0, осталось 0"},
                        Case{2147483647, 2147483647, 2147483647, 2147483647,
                             "2147483647 из 2147483647, осталось 0"}}) {
    SCOPED_TRACE(std::to_string(c.maximum) + "/" + std::to_string(c.position));
    log->SetProgress({c.position, c.maximum});
    // Each hint differs from the one before it, so this wait cannot be satisfied by what the
    // previous case left behind.
    ASSERT_TRUE(PumpUntil([&] { return form.ProgressBar->toolTip() == QString::fromUtf8(c.hint); }));
    ASSERT_TRUE(PumpUntilShown(form));
    EXPECT_EQ(form.ProgressPosition(), c.shownValue);
    EXPECT_EQ(form.ProgressMax(), c.shownMaximum);
    EXPECT_EQ(form.ProgressBar->value(), c.shownValue);
    // A QProgressBar whose minimum and maximum are both 0 shows the busy animation. The bar
    // therefore needs a maximum above 0 even when the form reports 0, which is why it is not
    // compared with shownMaximum.
    EXPECT_GT(form.ProgressBar->maximum(), 0) << "never the busy animation";
  }
}

// A run's log locks the category list, the check boxes and the start button until it ends;
// the pause and stop buttons stay enabled. The resume timer is armed as the run asks.
TEST_F(WindowView, RunControlsFollowTheRunsLogAndTheResumeTimerItsArm) {
  TMainForm form(FormSetup(folder.path()));
  const auto runControls = [&form] {
    return std::vector<bool>{form.CatsListBox->isEnabled(), form.CheckBox1->isEnabled(),
                             form.SkipKnownBox->isEnabled(), form.StartButton->isEnabled()};
  };
  auto log = std::make_shared<RunLog>();
  // The second argument marks the log as that of a run. The locking is checked with no pumping in
  // between, so it must be done when the call returns.
  form.ShowLog(log, true);
  EXPECT_EQ(runControls(), (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(form.PauseButton->isEnabled() && form.StopButton->isEnabled());
  log->SetState(RunState::Cards);
  // Nothing is expected to change, so there is no condition to wait for; a fixed time lets a wrong
  // unlock show itself.
  PumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(runControls(), (std::vector<bool>{false, false, false, false}));
  log->SetState(RunState::Ended);
  ASSERT_TRUE(PumpUntil([&] { return form.ShownLogEnded(); }));
  EXPECT_EQ(runControls(), (std::vector<bool>{true, true, true, true}));
  form.ShowLog(std::make_shared<RunLog>(), false);  // a log of no run locks nothing
  EXPECT_EQ(runControls(), (std::vector<bool>{true, true, true, true}));

  // ResumeTimer is both a base class of the form, through which Arm is called, and the name of its
  // timer member, which is read below.
  static_cast<ResumeTimer&>(form).Arm(std::chrono::milliseconds(30000));
  EXPECT_TRUE(form.ResumeTimer->isActive());
  EXPECT_EQ(form.ResumeTimer->interval(), 30000);
  form.DisableResumeTimer();
  EXPECT_FALSE(form.ResumeTimer->isActive());
}

TEST_F(WindowView, SelectionIsReadInRowOrderWithEachRowsUrl) {
  TMainForm form(FormSetup(folder.path()));
  form.CatsListBox->ShowEntries({{"Группа", "0"}, {"A", "https://h/a"}, {"B", ""},
                                 {"C", "https://h/c?x=1"}});
  // The list given as parent takes ownership and appends the item as row 4. It carries no URL at
  // all, which reads back as nullopt, unlike the empty URL of row 2.
  new QListWidgetItem("без значения", form.CatsListBox);
  EXPECT_FALSE(form.AnyCategorySelected());
  EXPECT_TRUE(form.CatsListBox->SelectedListingUrls().empty());
  // Selected out of order on purpose: 4, 3, 1, 2 must read back as rows 1, 2, 3, 4. Row 0 stays
  // unselected, so its "0" is absent from the result.
  for (int row : {4, 3, 1, 2}) form.CatsListBox->item(row)->setSelected(true);
  EXPECT_TRUE(form.AnyCategorySelected());
  const std::vector<std::optional<std::string>> expected{"https://h/a", "", "https://h/c?x=1",
                                                         std::nullopt};
  EXPECT_EQ(form.CatsListBox->SelectedListingUrls(), expected);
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
  // Compares centres with a few pixels of tolerance, since halving odd sizes rounds.
  EXPECT_LE((closer.seen()->frame.center() - screenCentre).manhattanLength(), 4);
  EXPECT_EQ(form.CurrentRun(), nullptr);
  EXPECT_TRUE(form.LogLines().empty());
}

TEST_F(WindowView, LoadCatsListFillsTheListFromTheFileBesideTheExecutable) {
  // Covers a byte order mark, both line endings, leading spaces that are kept, and a URL with
  // further "=" signs, which is cut only at the first one. A line without "=" gets the value "0",
  // a lone "=" gives an empty name and URL, and the final line break adds no fourth row.
  WriteCategories("\xEF\xBB\xBFСтройка\r\n  Кирпич=https://h/c/brick?page=1&a=b\r\n=\n");
  TMainForm form(FormSetup(folder.path()));
  // An old row, to show that loading replaces the list: the count below is 3, not 4.
  form.CatsListBox->ShowEntries({{"старое", "0"}});
  form.LoadCatsList();
  ASSERT_EQ(form.CatsListBox->count(), 3);
  EXPECT_EQ(form.CatsListBox->item(0)->text(), QString::fromUtf8("Стройка"));
  EXPECT_EQ(form.CatsListBox->item(1)->text(), QString::fromUtf8("  Кирпич"));
  EXPECT_EQ(form.CatsListBox->item(2)->text(), "");
  form.CatsListBox->selectAll();
  const std::vector<std::optional<std::string>> expected{"0", "https://h/c/brick?page=1&a=b", ""};
  EXPECT_EQ(form.CatsListBox->SelectedListingUrls(), expected);
}

TEST_F(WindowView, LoadCatsListReportsAMissingOrUnreadableFileAndKeepsTheList) {
  TMainForm form(FormSetup(folder.path()));
  form.CatsListBox->ShowEntries({{"старое", "0"}});
  const std::filesystem::path file = folder.path() / "categories.txt";
  // Nothing there, and a folder of that name: both are a missing file.
  for (const bool folderThere : {false, true}) {
    SCOPED_TRACE(folderThere);
    if (folderThere) std::filesystem::create_directory(file);
    MessageBoxCloser closer;
    form.LoadCatsList();
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, "Архив распакован не полностью");
    EXPECT_EQ(closer.seen()->text,
              "Программа не нашла файл с рубриками, Вам необходимо распаковать архив программы "
              "полностью, со всеми файлами");
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Warning);
    EXPECT_EQ(closer.seen()->buttons, QMessageBox::Open | QMessageBox::Ok);
    EXPECT_EQ(closer.seen()->buttonTexts, (std::vector<std::string>{"OK", "Открыть папку"}));
    EXPECT_EQ(closer.seen()->defaultButton, "OK");
    // The row from before the failed load is still there.
    EXPECT_EQ(form.CatsListBox->count(), 1);
  }

  // Removes the folder left by the second pass, since the link needs the same name.
  std::filesystem::remove(file);
  // The relative target is resolved in the link's own folder, so the link points at itself.
  std::filesystem::create_symlink("categories.txt", file);  // a loop of links: ELOOP on open
  {
    MessageBoxCloser closer;
    form.LoadCatsList();
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, Caption());
    // Only the file name is required, so the wording of the error stays free.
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
    // Takes the place of reading the file. The lambda holds a reference to the case, which
    // outlives the form; the return after raise is not reached, as both cases throw.
    setup.readCategories = [&c]() -> CategoryList {
      c.raise();
      return {};
    };
    TMainForm form(std::move(setup));
    MessageBoxCloser closer;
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
  // With a loadable file in place, an empty list below proves that the load was skipped, not that
  // it found nothing.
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
  // The last line has no line break and must still count as a row.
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
  ProgramFolders installed = PortableFolders(program);
  installed.way = FolderWay::Installed;
  installed.configFolder = folder.path() / "config";
  std::filesystem::create_directory(installed.configFolder);
  TMainForm form(FormSetup(installed));
  {
    MessageBoxCloser closer;
    // A missing categories file is reported but does not stop the window from opening, unlike the
    // refused folder in the test of the temp folder.
    EXPECT_TRUE(form.FormShow());
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, "Не найден файл с рубриками");
    EXPECT_EQ(closer.seen()->text,
              "Программа не нашла файл с рубриками categories.txt. Положите его в папку " +
                  installed.configFolder.string());
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Warning);
    EXPECT_EQ(form.CatsListBox->count(), 0);
  }
  std::ofstream(installed.configFolder / "categories.txt") << "A=https://h/a\nB=https://h/b";
  // The same form finds the file that appeared after its first attempt, so a failed load can be
  // repeated without a new window.
  form.LoadCatsList();
  EXPECT_EQ(form.CatsListBox->count(), 2);
}

}  // namespace
