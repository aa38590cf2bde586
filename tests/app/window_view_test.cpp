// The window as the run's view and the run control's view, the category list loading
// and the start-up checks of the first show.
#include <fstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "app/environment_check.h"
#include "app/window/main_window.h"
#include "tests/app/window_test_support.h"

namespace {

class WindowView : public ::testing::Test {
 protected:
  MainFormSetup FormSetup(const std::filesystem::path& directory) {
    MainFormSetup setup;
    setup.displayName = "catalog.test";
    setup.executableDirectory = directory;
    setup.makeRun = [this](RunView&, WindowHandOff&) -> std::shared_ptr<RunHandle> {
      ++runsMade;
      return nullptr;
    };
    setup.openResults = [this](const std::filesystem::path& file) {
      opened.push_back(file);
      return openSucceeds;
    };
    return setup;
  }

  void WriteCategories(const std::string& content) {
    std::ofstream(folder.path() / "categories.txt", std::ios::binary) << content;
  }

  static std::string Caption() { return "Парсер производителей с сайта catalog.test"; }

  TempFolder folder;
  int runsMade = 0;
  std::vector<std::filesystem::path> opened;
  bool openSucceeds = true;
};

TEST_F(WindowView, LogMemoAppendsReadsBackAndClears) {
  TMainForm form(FormSetup(folder.path()));
  form.AppendLine("01.02.2024 10:00:00: один");
  form.AppendLogLine("01.02.2024 10:00:01: два");
  EXPECT_EQ(form.LogLines(),
            (std::vector<std::string>{"01.02.2024 10:00:00: один", "01.02.2024 10:00:01: два"}));
  form.ClearLog();
  EXPECT_TRUE(form.LogLines().empty());
}

TEST_F(WindowView, ProgressReadsBackWhatTheRunSetAndShowsItWithinRange) {
  TMainForm form(FormSetup(folder.path()));
  struct Case {
    int maximum, position, shownValue;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{10, 4, 4}, Case{10, 10, 10}, Case{3, 7, 3},
                        Case{5, -2, 0}, Case{2147483647, 2147483647, 2147483647}}) {
    form.SetProgressMax(c.maximum);
    form.SetProgressPosition(c.position);
    EXPECT_EQ(form.ProgressMax(), c.maximum);
    EXPECT_EQ(form.ProgressPosition(), c.position);
    EXPECT_EQ(form.ProgressBar->value(), c.shownValue) << c.maximum << "/" << c.position;
    EXPECT_GT(form.ProgressBar->maximum(), 0) << "never the busy animation";
  }
  form.SetProgressHint("4 из 10, осталось 6");
  EXPECT_EQ(form.ProgressBar->toolTip(), QString::fromUtf8("4 из 10, осталось 6"));
}

TEST_F(WindowView, RunControlsAndResumeTimer) {
  TMainForm form(FormSetup(folder.path()));
  form.SetCategoryListEnabled(false);
  form.SetTestExportEnabled(false);
  form.SetStartEnabled(false);
  EXPECT_FALSE(form.CatsListBox->isEnabled() || form.CheckBox1->isEnabled() ||
               form.StartButton->isEnabled());
  EXPECT_TRUE(form.PauseButton->isEnabled() && form.StopButton->isEnabled());
  form.SetCategoryListEnabled(true);
  form.SetTestExportEnabled(true);
  form.SetStartEnabled(true);
  EXPECT_TRUE(form.CatsListBox->isEnabled() && form.CheckBox1->isEnabled() &&
              form.StartButton->isEnabled());

  form.ArmResumeTimer(30000);
  EXPECT_TRUE(form.ResumeTimer->isActive());
  EXPECT_EQ(form.ResumeTimer->interval(), 30000);
  form.DisableResumeTimer();
  EXPECT_FALSE(form.ResumeTimer->isActive());

  EXPECT_TRUE(form.TestExportChecked());
  form.CheckBox1->setChecked(false);
  EXPECT_FALSE(form.TestExportChecked());
}

TEST_F(WindowView, SelectionIsReadInRowOrderWithEachRowsUrl) {
  TMainForm form(FormSetup(folder.path()));
  form.CatsListBox->ShowEntries({{"Группа", "0"}, {"A", "https://h/a"}, {"B", ""},
                                 {"C", "https://h/c?x=1"}});
  new QListWidgetItem("без значения", form.CatsListBox);
  EXPECT_FALSE(form.AnyCategorySelected());
  EXPECT_TRUE(form.SelectedListingUrls().empty());
  for (int row : {4, 3, 1, 2}) form.CatsListBox->item(row)->setSelected(true);
  EXPECT_TRUE(form.AnyCategorySelected());
  const std::vector<std::optional<std::string>> expected{"https://h/a", "", "https://h/c?x=1",
                                                         std::nullopt};
  EXPECT_EQ(form.SelectedListingUrls(), expected);
}

TEST_F(WindowView, ShowResultsOpensTheFileOrLogsWhereItIs) {
  TMainForm form(FormSetup(folder.path()));
  const std::filesystem::path file = folder.path() / "Производители.xlsx";
  form.ShowResults(file);
  EXPECT_EQ(opened, std::vector<std::filesystem::path>{file});
  EXPECT_TRUE(form.LogLines().empty());

  openSucceeds = false;
  form.ShowResults(file);
  ASSERT_EQ(form.LogLines().size(), 1u);
  const std::string line = form.LogLines()[0];
  EXPECT_NE(line.find(": "), std::string::npos);
  EXPECT_TRUE(line.ends_with(file.string())) << line;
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
  EXPECT_LE((closer.seen()->frame.center() - screenCentre).manhattanLength(), 4);
  EXPECT_EQ(runsMade, 0);
  EXPECT_EQ(form.CurrentRun(), nullptr);
  EXPECT_TRUE(form.LogLines().empty());
}

TEST_F(WindowView, LoadCatsListFillsTheListFromTheFileBesideTheExecutable) {
  WriteCategories("\xEF\xBB\xBFСтройка\r\n  Кирпич=https://h/c/brick?page=1&a=b\r\n=\n");
  TMainForm form(FormSetup(folder.path()));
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
  {
    MessageBoxCloser closer;
    form.LoadCatsList();
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, "Архив распакован не полностью");
    EXPECT_EQ(closer.seen()->text,
              "Программа не нашла файл с рубриками, Вам необходимо распаковать архив программы "
              "полностью, со всеми файлами");
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Warning);
    EXPECT_EQ(closer.seen()->buttons, QMessageBox::Ok);
  }
  EXPECT_EQ(form.CatsListBox->count(), 1);

  std::filesystem::create_directory(folder.path() / "categories.txt");  // EISDIR on read
  {
    MessageBoxCloser closer;
    form.LoadCatsList();
    ASSERT_TRUE(closer.seen().has_value());
    EXPECT_EQ(closer.seen()->title, Caption());
    EXPECT_NE(closer.seen()->text.find("categories.txt"), std::string::npos) << closer.seen()->text;
    EXPECT_EQ(closer.seen()->icon, QMessageBox::Critical);
  }
  ASSERT_EQ(form.CatsListBox->count(), 1);
  EXPECT_EQ(form.CatsListBox->item(0)->text(), QString::fromUtf8("старое"));
}

TEST_F(WindowView, FormShowRefusesATempFolderAndLoadsNothing) {
  const std::filesystem::path temp = folder.path() / "TEMP";
  std::filesystem::create_directory(temp);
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
  WriteCategories("A=https://h/a\nB=https://h/b");
  TMainForm form(FormSetup(folder.path()));
  EXPECT_TRUE(form.FormShow());
  EXPECT_EQ(form.CatsListBox->count(), 2);
}

}  // namespace
