// Signals and failures as the command line's exit status: SIGINT or SIGHUP in the card
// phase is the stop button (the results so far are written, status 3), a second signal
// closes the window (status 3, no log file, nothing written); a file size limit fails a
// write instead of ending the program; pages lost for good and an error that ends a
// phase give status 1, and the error pause lasts the window timer's 30 s.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kCardLoaded = "/producers/maker-0-";  // and then ": успешно"

int CountLines(const std::string& output, const std::string& end) {
  const std::vector<std::string> lines = Lines(output);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.ends_with(end); }));
}

class CliSignal : public CliTest {};
class CliStopSignal : public CliTest, public testing::WithParamInterface<int> {};

// SIGHUP, as when the terminal goes, stops the run as SIGINT and SIGTERM do.
TEST_P(CliStopSignal, TheFirstInTheCardPhaseStopsTheRunWithTheResultsSoFar) {
  Serve(MakeCatalog({12}, 4));
  const auto process = Start({"run", "--output", "stopped.csv", "0"});
  ASSERT_TRUE(process->WaitForOutput(kCardLoaded, 3, kRunBound)) << process->Output();
  process->Signal(GetParam());
  ASSERT_EQ(process->Wait(kRunBound), 3) << process->Errors();

  const std::string output = process->Output();
  EXPECT_EQ(CountLines(output, ": Останавливаем работу"), 1) << output;
  EXPECT_EQ(CountLines(output, ": Сбор данных завершен"), 0) << output;
  EXPECT_EQ(CountLines(output, ": Открываем файл с результатами"), 1) << output;
  const auto loaded = RowsLoaded(output);
  EXPECT_GE(loaded.size(), 3u);
  EXPECT_LT(loaded.size(), 12u);
  const ReadCsvFile csv = ReadCsv(cwd / "stopped.csv");
  ASSERT_FALSE(csv.rows.empty());
  EXPECT_EQ(std::vector(csv.rows.begin() + 1, csv.rows.end()), loaded);
  const std::vector<fs::path> logs = LogFiles(dir);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(Lines(ReadFile(logs[0])), Lines(output));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignal, testing::Values(SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& test) {
                           return test.param == SIGHUP ? std::string("Sighup")
                                                       : std::string("Sigint");
                         });

// Under a file size limit (prlimit, as ulimit -f sets it) the store's first write past it
// fails as on a full disk, instead of the system ending the program: one line, the run
// goes on to its results and log file, and the run, which ended, is not offered for
// resume (that would fetch every card again).
TEST_F(CliSignal, AFileSizeLimitStopsTheStoreNotTheProgram) {
  Serve(MakeCatalog({40}, 10));
  program = "/usr/bin/prlimit";
  if (!fs::exists(program)) GTEST_SKIP() << "no prlimit";
  const std::vector<std::string> limited{"--fsize=65536", PRODUCER_SCRAPER_CLI, "--dir",
                                         dir.string(), "run", "--output", "limited.csv", "0"};
  ASSERT_EQ(Run(limited), 0) << Last().Errors();

  const std::string output = Last().Output();
  const std::string notSaved = ": Результаты не сохраняются в " + (dir / "runs.sqlite").string();
  EXPECT_EQ(Occurrences(output, notSaved), 1) << output;
  EXPECT_EQ(DataRows(cwd / "limited.csv"), RowsLoaded(output));
  EXPECT_EQ(RowsLoaded(output).size(), 40u);
  const std::vector<fs::path> logs = LogFiles(dir);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(Lines(ReadFile(logs[0])), Lines(output));

  program = PRODUCER_SCRAPER_CLI;
  const std::size_t requests = server.Requests().size();
  EXPECT_EQ(Run({"resume", "--output", "again.csv"}), 2);
  EXPECT_NE(Last().Errors().find("Нет прерванной выгрузки"), std::string::npos) << Last().Errors();
  EXPECT_EQ(server.Requests().size(), requests);
  ASSERT_EQ(Run({"runs"}), 0);
  EXPECT_NE(Last().Output().find("\tзавершена\t"), std::string::npos) << Last().Output();
}

TEST_F(CliSignal, ASecondQuitsAtOnceWithoutALogFileOrResults) {
  Serve(MakeCatalog({12}, 4));
  const auto process = Start({"run", "--output", "quit.csv", "0"});
  ASSERT_TRUE(process->WaitForOutput(kCardLoaded, 2, kRunBound)) << process->Output();
  process->Signal(SIGTERM);
  process->Signal(SIGINT);
  ASSERT_EQ(process->Wait(kRunBound), 3) << process->Errors();

  EXPECT_NE(process->Errors().find("прервана вторым сигналом"), std::string::npos)
      << process->Errors();
  EXPECT_EQ(CountLines(process->Output(), ": Работа завершена, лог записан в "), 0);
  EXPECT_TRUE(LogFiles(dir).empty());
  EXPECT_FALSE(fs::exists(cwd / "quit.csv"));
  EXPECT_TRUE(fs::is_empty(temp));  // the unfinished results went with the run
}

// Pages that could not be loaded, with the driver's short retry pauses: status 1, and the
// results of the pages that came.
struct LostCase {
  const char* name;
  std::string target;  // answers 404 every time
  const char* lostLine;
  std::size_t rows;
};
void PrintTo(const LostCase& c, std::ostream* out) { *out << c.name; }

class CliLost : public CliTest, public testing::WithParamInterface<LostCase> {};

TEST_P(CliLost, EndsWithStatusOne) {
  const LostCase& c = GetParam();
  Serve(MakeCatalog({4}, 2));
  server.SetFault(c.target, Fault::WithStatus(404));
  program = CLI_TEST_DRIVER;
  std::vector<std::string> arguments{"--dir", dir.string(), "run", "--output", "lost.csv", "0"};
  ASSERT_EQ(Run(arguments), 1) << Last().Errors();
  EXPECT_EQ(CountLines(Last().Output(), c.lostLine), 1) << Last().Output();
  EXPECT_EQ(CountLines(Last().Output(), ": Сбор данных завершен"), 1);
  EXPECT_EQ(ReadCsv(cwd / "lost.csv").rows.size(), c.rows + 1);
  EXPECT_EQ(server.RequestCount(c.target), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliLost,
    testing::Values(LostCase{"AListingPage", ListingPageTarget("/catalog/c0", 2),
                             ": Не удалось загрузить страниц каталога: 1, карточек: 0", 2},
                    LostCase{"ACard", "/producers/maker-0-1",
                             ": Не удалось загрузить страниц каталога: 0, карточек: 1", 3}),
    [](const testing::TestParamInfo<LostCase>& test) { return std::string(test.param.name); });

// The seconds of the time of day in a log line's time stamp ("<date> HH:MM:SS: ...").
int SecondsOfDay(const std::string& line) {
  const std::size_t colon = line.find(": ");
  const std::string time = line.substr(colon - 8, 8);
  return std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 +
         std::stoi(time.substr(6, 2));
}

std::string LineEndingWith(const std::string& output, const std::string& end) {
  for (const std::string& line : Lines(output))
    if (line.ends_with(end)) return line;
  return "";
}

// The workbook cannot be made (the temp folder is a file): the card phase ends with its
// error, the run pauses for 30 s as the window's timer makes it, then finishes: status 1.
TEST_F(CliSignal, AnErrorThatEndsAPhasePausesThirtySecondsAndGivesStatusOne) {
  Serve(MakeCatalog({2}));
  std::map<std::string, std::string> environment = Environment();
  const fs::path plain = root.path() / "plain-file";
  std::ofstream(plain) << "x";
  environment["TMPDIR"] = plain.string();
  ASSERT_EQ(Run({"run", "--output", "none.csv", "0"}, environment), 1) << Last().Errors();

  const std::string output = Last().Output();
  const std::string pause = LineEndingWith(output, ": Включаем паузу на 30 секунд");
  const std::string resumed = LineEndingWith(output, ": Отключаем паузу, продолжаем работу");
  ASSERT_FALSE(pause.empty()) << output;
  ASSERT_FALSE(resumed.empty()) << output;
  EXPECT_NE(output.find(": Ошибка: "), std::string::npos) << output;
  EXPECT_EQ(CountLines(output, ": Сбор данных завершен"), 1);
  EXPECT_GE((SecondsOfDay(resumed) - SecondsOfDay(pause) + 86400) % 86400, 30) << output;
  EXPECT_FALSE(fs::exists(cwd / "none.csv"));
}

}  // namespace
