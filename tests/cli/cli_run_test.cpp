// Whole runs of the command-line program against the local HTTPS catalog server: the
// results as a workbook and as CSV read back by independent readers, the log on standard
// output and in the log file, the test export, the selection rules, the progress line on
// a terminal only, and the program's own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/cli/cli_test_support.h"
#include "tests/scraper/workbook_reader.h"

namespace fs = std::filesystem;

namespace {

const std::string kStarted = ": Начинаем работу по выгрузке";
const std::string kEnded = ": Работа завершена, лог записан в ";

// The data rows of a workbook (row 2 on), fifteen texts each; a cell without a value is "".
std::vector<std::vector<std::string>> DataRows(const ReadWorkbook& book, std::size_t count) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t row = 2; row < count + 2; ++row) {
    std::vector<std::string> texts;
    for (char column = 'A'; column <= 'O'; ++column) {
      const auto cell = book.cells.find(std::string(1, column) + std::to_string(row));
      texts.push_back(cell == book.cells.end() ? "" : cell->second.value);
    }
    rows.push_back(texts);
  }
  return rows;
}

std::vector<std::string> HeaderRow(const ReadWorkbook& book) {
  std::vector<std::string> header;
  for (char column = 'A'; column <= 'O'; ++column)
    header.push_back(book.cells.at(std::string(1, column) + "1").value);
  return header;
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  return files;
}

bool EndsWith(const std::string& line, const std::string& end) { return line.ends_with(end); }

class CliRun : public CliTest {};

TEST_F(CliRun, WritesTheWorkbookOrCsvAndLogsAsTheWindowDoes) {
  Serve(MakeCatalog({5, 3}, 2));
  ASSERT_EQ(Run({"run", "0", "1"}), 0) << Last().Errors();

  const std::vector<fs::path> workbooks = FilesIn(cwd, ".xlsx");
  ASSERT_EQ(workbooks.size(), 1u);
  EXPECT_TRUE(workbooks[0].filename().string().starts_with("Производители 20"));
  const ReadWorkbook book = ReadXlsx(workbooks[0]);
  EXPECT_EQ(book.autoFilter, "A1:O1");
  EXPECT_EQ(book.columnFormats.at("I"), "@");
  const auto loaded = RowsLoaded(Last().Output());
  EXPECT_EQ(loaded.size(), 8u);  // every card, each once
  EXPECT_EQ(DataRows(book, 8), loaded);
  EXPECT_EQ(book.cells.count("A10"), 0u);

  const std::vector<std::string> lines = Lines(Last().Output());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(EndsWith(lines.front(), kStarted)) << lines.front();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            return EndsWith(line,
                                            ": Файл с результатами: " + workbooks[0].string());
                          }),
            1);
  const std::vector<fs::path> logs = LogFiles(dir);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(EndsWith(lines.back(), kEnded + logs[0].string())) << lines.back();
  const std::string logFile = ReadFile(logs[0]);
  EXPECT_EQ(Lines(logFile), lines);
  EXPECT_EQ(Occurrences(logFile, "\r\n"), static_cast<int>(lines.size()));
  EXPECT_EQ(Last().Errors(), "");  // no progress line: standard error is no terminal

  ASSERT_EQ(Run({"run", "--output", "results.CSV", "0", "1"}), 0) << Last().Errors();
  const auto loadedAgain = RowsLoaded(Last().Output());
  EXPECT_EQ(loadedAgain.size(), 8u);
  const ReadCsvFile csv = ReadCsv(cwd / "results.CSV");
  EXPECT_TRUE(csv.byteOrderMark);
  EXPECT_TRUE(csv.canonical);
  ASSERT_EQ(csv.rows.size(), 9u);
  EXPECT_EQ(csv.rows[0], HeaderRow(book));
  EXPECT_EQ(std::vector(csv.rows.begin() + 1, csv.rows.end()), loadedAgain);
  EXPECT_EQ(LogFiles(dir).size(), 2u);
  EXPECT_TRUE(fs::is_empty(temp));  // no private results folder is left behind
}

TEST_F(CliRun, ATestExportWritesTheFirstFiveCards) {
  Serve(MakeCatalog({4, 4}, 2));
  ASSERT_EQ(Run({"run", "--test-export", "--output", "t.csv", "0", "1"}), 0) << Last().Errors();
  const ReadCsvFile csv = ReadCsv(cwd / "t.csv");
  const auto loaded = RowsLoaded(Last().Output());
  EXPECT_EQ(loaded.size(), 5u);
  EXPECT_EQ(std::vector(csv.rows.begin() + 1, csv.rows.end()), loaded);
  const std::vector<std::string> targets = Targets();
  EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                          [](const std::string& t) { return t.starts_with("/producers/"); }),
            5);
}

// Asked to keep the connection (by the flag or by the settings file), the run says so
// after its start line and loads every page over one connection.
TEST_F(CliRun, KeepsTheConnectionBetweenPagesWhenAsked) {
  Serve(MakeCatalog({6}, 3));
  struct Asked {
    const char* how;
    std::vector<std::string> arguments;
    const char* settings;
  };
  const Asked table[] = {
      {"flag", {"run", "--reuse-connections", "--output", "k0.csv", "0"}, ""},
      {"setting", {"run", "--output", "k1.csv", "0"}, "[network]\nreuse_connections = true\n"},
  };
  int connections = 0;
  for (const Asked& asked : table) {
    SCOPED_TRACE(asked.how);
    std::ofstream(dir / "settings.ini") << asked.settings;
    const std::size_t requests = Targets().size();
    ASSERT_EQ(Run(asked.arguments), 0) << Last().Errors();
    EXPECT_EQ(ReadCsv(cwd / asked.arguments[asked.arguments.size() - 2]).rows.size(), 7u);
    const std::vector<std::string> lines = Lines(Last().Output());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines[0], kStarted)) << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], ": Соединение с сайтом держится между страницами")) << lines[1];
    EXPECT_EQ(Targets().size() - requests, 8u);
    EXPECT_EQ(server.ConnectionCount() - connections, 1);
    connections = server.ConnectionCount();
  }
}

// The progress line is drawn on standard error when it is a terminal, redrawn in place,
// never without its phase, never going back within a phase, and left on the run's last
// figures; the log lines stay on standard output.
TEST_F(CliRun, DrawsItsProgressLineOnATerminalOnly) {
  Serve(MakeCatalog({6}, 3));
  errorOnTerminal = true;
  ASSERT_EQ(Run({"run", "--output", "p.csv", "0"}), 0) << Last().Errors();
  const std::string terminal = Last().Errors();
  EXPECT_GE(Occurrences(terminal, "\r\x1b[Kкарточки: "), 6) << terminal;
  EXPECT_NE(terminal.find("страницы каталога: "), std::string::npos) << terminal;
  std::vector<std::string> drawn;
  for (std::size_t at = 0; (at = terminal.find("\r\x1b[K", at)) != std::string::npos;) {
    at += 4;
    const std::size_t end = terminal.find_first_of("\r\n", at);
    if (end > at) drawn.push_back(terminal.substr(at, end - at));
  }
  ASSERT_FALSE(drawn.empty()) << terminal;
  const std::regex figures("([^:]+): (\\d+) из (\\d+).*");
  std::string phase;
  int position = 0;
  for (const std::string& line : drawn) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, figures)) << line;
    if (parts[1] == phase) {
      EXPECT_GE(std::stoi(parts[2]), position) << line;
    }
    phase = parts[1];
    position = std::stoi(parts[2]);
  }
  EXPECT_TRUE(drawn.back().starts_with("карточки: 6 из 6 (100%), прошло ")) << drawn.back();
  EXPECT_TRUE(terminal.ends_with(drawn.back() + "\r\n")) << terminal;  // the terminal's line end
  EXPECT_EQ(terminal.find("Начинаем работу"), std::string::npos) << terminal;
  EXPECT_EQ(Occurrences(Last().Output(), "Начинаем работу по выгрузке"), 1);
}

// The output file's name taken by another file while the run goes on: the rows stay in
// the complete file in the temp folder, which the note names, and the command fails.
TEST_F(CliRun, RowsThatCannotReachTheOutputFileAreKeptAndFailTheCommand) {
  Serve(MakeCatalog({3}));
  server.SetFault("/producers/maker-0-1", Fault::Stalls(std::chrono::seconds(2), 1));
  const auto process = Start({"run", "--output", "taken.csv", "0"});
  ASSERT_TRUE(server.WaitForRequest("/producers/maker-0-1", kRunBound));
  std::ofstream(cwd / "taken.csv") << "someone else's";
  ASSERT_EQ(process->Wait(kRunBound), 1) << process->Errors();

  EXPECT_EQ(ReadFile(cwd / "taken.csv"), "someone else's");
  const std::string note = "producer-scraper-cli: Файл с результатами «" +
                           (cwd / "taken.csv").string() +
                           "» не записан: файл уже есть, он не будет перезаписан; записи "
                           "сохранены в «";
  const std::string errors = process->Errors();
  ASSERT_EQ(errors.rfind(note, 0), 0u) << errors;
  const fs::path kept = errors.substr(note.size(), errors.find("»\n", note.size()) - note.size());
  EXPECT_EQ(kept.parent_path().parent_path(), temp);
  const ReadCsvFile csv = ReadCsv(kept);
  ASSERT_EQ(csv.rows.size(), 4u);
  EXPECT_EQ(std::vector(csv.rows.begin() + 1, csv.rows.end()), RowsLoaded(process->Output()));
}

// Card values that a spreadsheet would run as formulas come into the CSV file behind an
// apostrophe: LibreOffice Calc, opening it, makes no cell a formula, and the phone numbers
// stay as they are.
TEST_F(CliRun, ACsvFileGivesASpreadsheetNoFormula) {
  const fs::path calc = CSV_SPREADSHEET_PROGRAM;
  if (calc.empty()) GTEST_SKIP() << "no LibreOffice Calc (scripts/setup.sh installs it)";
  Catalog catalog = MakeCatalog({2});
  ProducerCard& hostile = catalog.categories[0].producers[0];
  hostile.breadcrumb[3] = "+A1";
  hostile.name = "=HYPERLINK(\"https://example.invalid/\",\"Открыть\")";
  hostile.description = "@SUM(1+1)";
  hostile.legalEntity = "=1+2";
  hostile.address = "-A1";
  hostile.phone = "+7 (800) 555-01-23";
  hostile.whatsapp = "+7 912 345-67-89";
  Serve(catalog);
  ASSERT_EQ(Run({"run", "--output", "hostile.csv", "0"}), 0) << Last().Errors();

  program = calc;
  const fs::path opened = root.path() / "opened";
  const std::string profile = "file://" + (root.path() / "calc-profile").string();
  const std::vector<std::string> convert{"-env:UserInstallation=" + profile,
                                         "--headless",
                                         "--infilter=CSV:44,34,76,1",  // comma, quote, UTF-8
                                         "--convert-to",
                                         "xlsx",
                                         "--outdir",
                                         opened.string(),
                                         (cwd / "hostile.csv").string()};
  ASSERT_EQ(Run(convert, {{"HOME", root.path().string()}}), 0) << Last().Errors();
  const ReadWorkbook book = ReadXlsx(opened / "hostile.xlsx");
  for (const auto& [reference, cell] : book.cells)
    EXPECT_NE(cell.type, "f") << reference << ": " << cell.value;
  int row = 2;
  while (row < 4 && book.cells.at("O" + std::to_string(row)).value !=
                        server.Url("/producers/" + hostile.slug))
    ++row;
  ASSERT_LT(row, 4);
  const auto text = [&book, row](char column) {
    return book.cells.at(std::string(1, column) + std::to_string(row)).value;
  };
  EXPECT_EQ(text('A'), "'+A1");
  EXPECT_EQ(text('F'), "'" + hostile.name);
  EXPECT_EQ(text('G'), "'@SUM(1+1)");
  EXPECT_EQ(text('H'), "'=1+2");
  EXPECT_EQ(text('J'), "'-A1");
  EXPECT_EQ(text('K'), "+7 (800) 555-01-23");
  EXPECT_EQ(text('L'), "+7 912 345-67-89");
}

// The list as the window shows it: the list index, the label as it stands, the URL ("0"
// for a group header).
TEST_F(CliRun, ListsTheCategoriesAsTheWindowShowsThem) {
  WriteCategories(
      "\xEF\xBB\xBFПродукты питания\r\n  Молочная продукция=https://h/c?a=1&b=2\r\n"
      "\r\n=https://h/empty-label\r\n");
  ASSERT_EQ(Run({"categories"}), 0) << Last().Errors();
  EXPECT_EQ(Lines(Last().Output()),
            (std::vector<std::string>{"0\tПродукты питания\t0",
                                      "1\t  Молочная продукция\thttps://h/c?a=1&b=2", "2\t\t0",
                                      "3\t\thttps://h/empty-label"}));
  EXPECT_TRUE(server.Requests().empty());
}

// Placed in a folder of its own without --dir, the program reads categories.txt there and
// writes its log file there, as the window does.
TEST_F(CliRun, UsesItsOwnFolderWithoutDir) {
  program = dir / "producer-scraper-cli";
  fs::copy_file(PRODUCER_SCRAPER_CLI, program);
  Serve(MakeCatalog({2}));
  ASSERT_EQ(Run({"run", "--output", "own.csv", "Категория 0"}), 0) << Last().Errors();
  EXPECT_EQ(ReadCsv(cwd / "own.csv").rows.size(), 3u);
  EXPECT_EQ(LogFiles(dir).size(), 1u);
  EXPECT_TRUE(LogFiles(cwd).empty());
}

// Alone in a folder of its own, the program is a portable copy unpacked in part: it says
// so, as the window does.
TEST_F(CliRun, AloneInAFolderItSaysTheArchiveIsNotUnpackedFully) {
  program = dir / "producer-scraper-cli";
  fs::copy_file(PRODUCER_SCRAPER_CLI, program);
  fs::remove(dir / "categories.txt");
  EXPECT_EQ(Run({"categories"}), 2);
  EXPECT_NE(Last().Errors().find("Архив распакован не полностью: Программа не нашла файл с рубриками"),
            std::string::npos)
      << Last().Errors();
}

// The items, taken in list order with the window's rules: a group header, or the
// whole-catalog URL, ends the selection.
struct SelectionCase {
  const char* name;
  std::vector<std::string> items;
  int status;
  std::vector<std::string> firstPages;  // listing pages 1 asked for, in order
  const char* error = "";               // a part of standard error
};
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class CliSelection : public CliTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(CliSelection, TakesTheItemsByTheWindowsRules) {
  const SelectionCase& c = GetParam();
  const Catalog catalog = MakeCatalog({1, 1, 1});
  Serve(catalog);
  WriteCategories(
      "Группа\n"
      "Категория 0=" +
      server.Url("/catalog/c0") + "\n" + "Категория 1=" + server.Url("/catalog/c1") + "\n" +
      "Весь каталог=" + server.Url("/producers") + "\n" +
      "Категория 2=" + server.Url("/catalog/c2") + "\n" + "Дубль=" + server.Url("/catalog/c1") +
      "\n" + "Дубль=" + server.Url("/catalog/c2") + "\n");
  std::vector<std::string> arguments{"run", "--test-export", "--output", "s.csv"};
  arguments.insert(arguments.end(), c.items.begin(), c.items.end());
  EXPECT_EQ(Run(arguments), c.status) << Last().Errors();
  std::vector<std::string> firstPages;
  for (const std::string& target : Targets())
    if (target.starts_with("/catalog/") && target.find('?') == std::string::npos)
      firstPages.push_back(target);
    else if (target == "/producers")
      firstPages.push_back(target);
  EXPECT_EQ(firstPages, c.firstPages);
  EXPECT_NE(Last().Errors().find(c.error), std::string::npos) << Last().Errors();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliSelection,
    testing::Values(
        SelectionCase{"NumbersInListOrder", {"4", "1"}, 0, {"/catalog/c0", "/catalog/c2"}},
        SelectionCase{"AnExactLabel", {"Категория 1"}, 0, {"/catalog/c1"}},
        SelectionCase{"AnItemNamedTwiceOnce", {"2", "Категория 1"}, 0, {"/catalog/c1"}},
        SelectionCase{"AGroupHeaderIsTheWholeCatalogAndEndsIt", {"2", "0"}, 0, {"/producers"}},
        SelectionCase{
            "TheWholeCatalogUrlEndsIt", {"1", "3", "4"}, 0, {"/catalog/c0", "/producers"}},
        SelectionCase{"ALabelOfTwoItems", {"Дубль"}, 2, {}, "номера 5, 6"},
        SelectionCase{"ANumberPastTheList", {"7"}, 2, {}, "Нет такой рубрики: «7»"},
        SelectionCase{"ALabelInAnotherCase", {"категория 0"}, 2, {}, "Нет такой рубрики"}),
    [](const testing::TestParamInfo<SelectionCase>& test) { return std::string(test.param.name); });

}  // namespace
