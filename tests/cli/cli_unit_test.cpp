// The command line's pieces that need no process: its usage errors, the progress line, the
// items of a run, and the output file's checks and its exclusive move.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "cli/command_line.h"
#include "cli/item_selection.h"
#include "cli/output_file.h"
#include "cli/progress_line.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty string, so comparing the result with non-empty text
// also proves that the file is there.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every usage error is told in Russian, with what was given, and refuses the command.
TEST(CommandLineTest, UsageErrorsAreToldInRussian) {
  // Arguments without the program name, then the start of the message they must cause. The text
  // may stop early, as in the first case, because it is searched for and not compared whole.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{}, "не указана команда; команды: categories, run, resume"},
      {{"fly"}, "неизвестная команда «fly»; команды: categories, run"},
      {{"--dir", "d", "fly"}, "неизвестная команда «fly»"},
      {{"run"}, "не указана рубрика (ITEM)"},
      {{"run", "--bogus", "0"}, "неизвестный параметр «--bogus»"},
      {{"run", "0", "--output"}, "после --output нужно значение"},
      {{"export"}, "не указан номер выгрузки (RUN)"},
      {{"export", "1"}, "не указан файл результатов (--output FILE)"},
      {{"export", "abc", "-o", "x.csv"}, "номер выгрузки (RUN) должен быть числом: «abc»"},
      {{"export", "1", "2", "-o", "x.csv"}, "лишние аргументы: 2"},
  };
  for (const auto& [arguments, expected] : cases) {
    // The program's name takes argv[0], so the size passed on counts it: no arguments at all still
    // gives an argc of 1.
    std::vector<const char*> argv{"producer-scraper-cli"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::ostringstream out, err;
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    SCOPED_TRACE(err.str());
    EXPECT_FALSE(parsed.request);
    EXPECT_EQ(parsed.exitStatus, kExitBadSetUp);
    EXPECT_NE(err.str().find(std::string("ошибка в командной строке: ") + expected), std::string::npos);
    // The search above would still pass if English wording stood beside the Russian text; these
    // words catch such a mixture.
    EXPECT_FALSE(std::regex_search(err.str(), std::regex("required|expected|subcommand|convert")));
    EXPECT_EQ(out.str(), "");
  }
}

TEST(ProgressTextTest, ShowsWhatIsKnownOfThePhase) {
  // `elapsed` is the time of the whole run and is shown as it is; `inPhase` is the time of this
  // phase alone and sets the pace for the estimate.
  struct Case {
    int position, maximum;
    std::chrono::milliseconds elapsed, inPhase;
    const char* text;
  };
  // First case: 120 steps in 120 s make 1 s a step, so the 360 left need 0:06:00, while the 130 s
  // of the run show as 0:02:10. Last case: 1 step in 1.5 s leaves 2 steps, or 3 s, and 59999 ms is
  // cut to 0:00:59, not rounded up to a minute.
  const Case cases[] = {
      {120, 480, 130s, 120s, "карточки: 120 из 480 (25%), прошло 0:02:10, осталось ~0:06:00"},
      {3, 0, 5s, 5s, "карточки: 3 из 0, прошло 0:00:05"},         // no maximum yet
      {0, 10, 5s, 5s, "карточки: 0 из 10 (0%), прошло 0:00:05"},  // no step yet: no pace
      {10, 10, 3725s, 60s, "карточки: 10 из 10 (100%), прошло 1:02:05, осталось ~0:00:00"},
      {1, 3, 59999ms, 1500ms, "карточки: 1 из 3 (33%), прошло 0:00:59, осталось ~0:00:03"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressText("карточки", c.position, c.maximum, c.elapsed, c.inPhase), c.text);
  // A negative duration is shown as zero, without a minus sign.
  EXPECT_EQ(ClockText(-5s), "0:00:00");
}

TEST(ProgressLineTest, APhaseKeepsItsOwnPace) {
  // A clock moved by hand: the line's callback holds `now` by reference, so each addition below is
  // time passing for the line, and no real waiting is needed.
  auto now = std::chrono::steady_clock::time_point{};
  ProgressLine line("подключение", [&now] { return now; });
  EXPECT_EQ(line.Text(), "подключение: 0 из 0, прошло 0:00:00");  // a phase before any report
  now += 10s;
  line.Update("страницы каталога", 5, 0);
  now += 10s;
  line.Update("карточки", 1, 4);  // the card phase starts at 20 s
  now += 6s;
  line.Update("карточки", 2, 4);
  // The phase has lasted 6 s since its first report at 20 s, and 2 cards are done: 3 s each, so 6
  // s for the 2 left. Counting from the start of the run would give 26 s instead.
  EXPECT_EQ(line.Text(), "карточки: 2 из 4 (50%), прошло 0:00:26, осталось ~0:00:06");
  now += 4s;
  // No report came, yet the text follows the clock: 10 s for 2 cards is now 5 s each, so the
  // estimate grows to 10 s.
  EXPECT_EQ(line.Text(), "карточки: 2 из 4 (50%), прошло 0:00:30, осталось ~0:00:10");
  line.Update("карточки", 0, 0);  // a reset within the phase does not take the figures back
  EXPECT_EQ(line.Text(), "карточки: 2 из 4 (50%), прошло 0:00:30, осталось ~0:00:10");
  line.Update("карточки", 3, 4);
  // 10 s for 3 cards leaves about 3.3 s for the last one, cut to whole seconds.
  EXPECT_EQ(line.Text(), "карточки: 3 из 4 (75%), прошло 0:00:30, осталось ~0:00:03");
}

TEST(SelectItemsTest, TakesListNumbersAndExactLabels) {
  // The group heading, whose URL is "0", takes no number, so numbers 1 to 4 stand for the entries
  // at indexes 1 to 4. The answer still has one flag for each entry, the heading included, which
  // is why the first flag is false in every accepted case.
  const std::vector<CategoryEntry> entries = {{"Группа", "0"},
                                              {"  Сыры", "https://h/a"},
                                              {"2024", "https://h/b"},
                                              {"Мёд", "https://h/c"},
                                              {"Мёд", "https://h/d"}};
  struct Case {
    std::vector<std::string> items;
    std::vector<bool> selected;  // empty: refused
    const char* error = "";
  };
  const Case cases[] = {
      {{"3", "1"}, {false, true, false, true, false}},
      {{"01"}, {false, true, false, false, false}},
      {{"  Сыры", "1"}, {false, true, false, false, false}},  // one entry, named twice
      {{"2024"}, {false, false, true, false, false}},         // no such number: the label
      {{"Сыры"}, {}, "Нет такой рубрики: «Сыры»"},            // the blanks are the label's
      {{"5"}, {}, "Нет такой рубрики: «5»"},
      {{""}, {}, "Нет такой рубрики: «»"},
      {{"Мёд"}, {}, "«Мёд» есть в списке несколько раз (номера 3, 4)"},
  };
  for (const Case& c : cases) {
    const auto result = SelectItems(entries, c.items);
    if (c.selected.empty()) {
      // ASSERT leaves the test here on a wrong alternative; std::get would otherwise throw and
      // hide which case failed.
      ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.items[0];
      EXPECT_NE(std::get<std::string>(result).find(c.error), std::string::npos)
          << std::get<std::string>(result);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::vector<bool>>(result)) << c.items[0];
      EXPECT_EQ(std::get<std::vector<bool>>(result), c.selected) << c.items[0];
    }
  }
}

class OutputFileTest : public testing::Test {
 protected:
  // Must stay declared before `root_`, which is initialized from it. Each test gets a fixture of
  // its own, so files made by one are not seen by the next.
  const TempFolder folder_{"cli-output-test"};
  const fs::path root_ = folder_.path();
};

TEST_F(OutputFileTest, IsRefusedBeforeTheRunUnlessItIsNewAndKnown) {
  std::ofstream(root_ / "there.xlsx") << "kept";
  // The target does not exist, so a check that follows links would find nothing here and accept
  // the name.
  fs::create_symlink(root_ / "nowhere", root_ / "link.csv");
  // The extension is a valid one, so only the folder's existence can be the reason for the
  // refusal.
  fs::create_directory(root_ / "folder.xlsx");
  struct Case {
    fs::path given;
    const char* error;  // empty: accepted
    ResultsFormat format = ResultsFormat::Xlsx;
  };
  // The extension decides the format whatever its case, and an accepted path comes back as it was
  // given. In "there.xlsx/new.xlsx" the parent exists but is a file, which counts as no folder.
  const Case cases[] = {
      {root_ / "new.xlsx", ""},
      {root_ / "new.CSV", "", ResultsFormat::Csv},
      {root_ / "there.xlsx", "уже есть"},
      {root_ / "link.csv", "уже есть"},  // a link to nothing is a file there too
      {root_ / "folder.xlsx", "уже есть"},
      {root_ / "missing" / "new.xlsx", "Нет папки"},
      {root_ / "there.xlsx" / "new.xlsx", "Нет папки"},
      {root_ / "new.txt", ".xlsx или .csv"},
      {root_ / "new", ".xlsx или .csv"},
  };
  for (const Case& c : cases) {
    const auto chosen = ChooseOutputFile(c.given, std::chrono::system_clock::now());
    if (*c.error == '\0') {
      ASSERT_TRUE(std::holds_alternative<OutputFile>(chosen)) << c.given;
      EXPECT_EQ(std::get<OutputFile>(chosen).path, c.given);
      EXPECT_EQ(std::get<OutputFile>(chosen).format, c.format);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(chosen)) << c.given;
      EXPECT_NE(std::get<std::string>(chosen).find(c.error), std::string::npos)
          << std::get<std::string>(chosen);
    }
  }
  // Choosing a name must not open or truncate the file it refuses.
  EXPECT_EQ(ReadAll(root_ / "there.xlsx"), "kept");

  // An empty path asks for the default: a dated .xlsx name in the current folder. Only the shape
  // of the date and time is checked, not their value.
  const auto byDefault = ChooseOutputFile({}, std::chrono::system_clock::now());
  ASSERT_TRUE(std::holds_alternative<OutputFile>(byDefault));
  const fs::path path = std::get<OutputFile>(byDefault).path;
  EXPECT_EQ(path.parent_path(), fs::current_path());
  EXPECT_TRUE(std::regex_match(
      path.filename().string(),
      std::regex("Производители \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.xlsx")))
      << path;
}

TEST_F(OutputFileTest, AMoveNeverReplacesAFileAndCopiesAcrossFileSystems) {
  const fs::path from = root_ / "written.part";
  std::ofstream(from) << "results";
  std::ofstream(root_ / "taken.csv") << "someone else's";
  // Writing through this link would create "elsewhere"; the check after the loop shows that the
  // move did not follow it.
  fs::create_symlink(root_ / "elsewhere", root_ / "planted.csv");

  for (const char* taken : {"taken.csv", "planted.csv"}) {
    const std::optional<std::string> failure = MoveToNewFile(from, root_ / taken);
    ASSERT_TRUE(failure.has_value()) << taken;
    EXPECT_NE(failure->find("уже есть"), std::string::npos) << *failure;
    // A refused move leaves the source whole, so the results can still be moved to another name.
    EXPECT_EQ(ReadAll(from), "results");
  }
  EXPECT_EQ(ReadAll(root_ / "taken.csv"), "someone else's");
  EXPECT_FALSE(fs::exists(root_ / "elsewhere"));

  // No value means success; a failure comes back as its text.
  EXPECT_EQ(MoveToNewFile(from, root_ / "results.csv"), std::nullopt);
  EXPECT_EQ(ReadAll(root_ / "results.csv"), "results");
  EXPECT_FALSE(fs::exists(from));

  // Onto another file system, where no hard link can be made: a copy into a new file.
  std::string pattern = "/dev/shm/cli-output-test-XXXXXX";
  // `struct` is needed because a function is named stat too. Both start zeroed, so if both calls
  // failed the devices would compare equal and the test would be skipped.
  struct stat here {
  }, there{};
  // mkdtemp writes the chosen name over the X's in `pattern`, so the path may be taken from it
  // only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no /dev/shm to copy to";
  const fs::path other = pattern;
  ::stat(root_.c_str(), &here);
  ::stat(other.c_str(), &there);
  // The move to results.csv took the source away, so it is written anew. The refused move below
  // must leave it for the one after.
  std::ofstream(from) << "more results";
  std::ofstream(other / "taken.csv") << "someone else's";
  EXPECT_TRUE(MoveToNewFile(from, other / "taken.csv").has_value());
  EXPECT_EQ(MoveToNewFile(from, other / "copied.csv"), std::nullopt);
  // Everything is read into locals and the folder removed before the checks, because it lies
  // outside `root_` and the skip below leaves the test early.
  const std::string copied = ReadAll(other / "copied.csv");
  const std::string kept = ReadAll(other / "taken.csv");
  const bool moved = !fs::exists(from);
  const auto mode = fs::status(other / "copied.csv").permissions();
  fs::remove_all(other);
  // On one file system a hard link could serve, and the new name would keep the source's
  // permissions, so the checks below hold only for a copy.
  if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  EXPECT_EQ(copied, "more results");
  EXPECT_EQ(kept, "someone else's");
  EXPECT_TRUE(moved);
  // The copy is open to its owner alone, whatever the source's mode, which depends on the umask.
  EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
