// The .xlsx results workbook, written for real and read back with openpyxl.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "scraper/column_letters.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/support/temp_folder.h"
#include "workbook_reader.h"

namespace fs = std::filesystem;

namespace {

// The moment in the machine's own time zone, so a file name built from local time is the same
// wherever the test runs.
std::chrono::system_clock::time_point LocalMoment(int year, int month, int day, int hour,
                                                  int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime find out whether daylight saving time holds at that moment; a
  // fixed 0 could shift the hour.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Every field is filled, in column order, with values a careless writer would alter: an HTML
// entity, spaces at both ends, a line break, digits with leading zeros. The tests expect them back
// unchanged.
ProducerRecord FullRecord() {
  return {"Продукты питания", "Молочная продукция", "Сыры", "Московская область", "Дмитров",
          "ООО &quot;Сыроварня&quot;", "  Сыры твёрдые\nи мягкие  ", "ООО «Сыроварня»",
          "007712345678", "г. Дмитров, ул. Заводская, д. 1", "0012345", "00799912233",
          "info@example.ru", "https://example.ru", "https://127.0.0.1/producers/42"};
}

// Gives each test its own temporary folder, an empty log and a clock that stands still, which
// makes the file name predictable. folder_ is declared before temp_ because temp_ is set from it.
// The workbook's log function holds `this`, so a workbook must not outlive the fixture.
class WorkbookTest : public ::testing::Test {
 protected:
  std::unique_ptr<XlsxResultsWorkbook> MakeWorkbook(const fs::path& tempFolder) {
    return std::make_unique<XlsxResultsWorkbook>(
        [this](const std::string& line) { log_.push_back(line); }, tempFolder,
        [] { return LocalMoment(2026, 12, 18, 16, 45, 3); });
  }
  std::unique_ptr<XlsxResultsWorkbook> MakeWorkbook() { return MakeWorkbook(temp_); }

  bool TempIsEmpty() const { return fs::is_empty(temp_); }

  const TempFolder folder_{"workbook-test"};
  const fs::path temp_ = folder_.path();
  std::vector<std::string> log_;
};

// The sparse row stands between two full ones, so a value carried over from the row before, or a
// row out of place, would show.
TEST_F(WorkbookTest, SheetIsSetUpAndRowsReadBackExactly) {
  auto workbook = MakeWorkbook();
  workbook->Open();
  workbook->WriteRow(FullRecord());
  ProducerRecord sparse;
  sparse.name = "ИП Иванов";
  sparse.cardUrl = "https://127.0.0.1/producers/7";
  workbook->WriteRow(sparse);
  workbook->WriteRow(FullRecord());
  const fs::path file = workbook->Finish(true);

  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.filename().string(), "Производители 2026-12-18 16-45-03.xlsx");
  EXPECT_EQ(file.parent_path().parent_path(), temp_);
  EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(log_.empty());

  const ReadWorkbook book = ReadXlsx(file);
  EXPECT_EQ(book.sheets, 1);
  EXPECT_EQ(book.frozenPane, "A2");
  EXPECT_EQ(book.autoFilter, "A1:O1");
  ASSERT_FALSE(book.selections.empty());
  EXPECT_EQ(book.selections.back().activeCell, "A2");
  EXPECT_EQ(book.selections.back().range, "A2");

  const std::vector<std::string> headers = {
      "Раздел",   "Подраздел", "Подраздел2", "Регион",   "Город",
      "Название", "Описание",  "Юридическое лицо", "ИНН", "Адрес",
      "Телефон",  "Whatsapp",  "Емайл",      "Сайт",     "Карточка на сайте"};
  const ProducerRecord fullRecord = FullRecord();
  const auto full = fullRecord.Columns();
  for (int column = 1; column <= 15; ++column) {
    const std::string letters = ColumnLetters(column);
    // INN, phone and WhatsApp hold digits that must not turn into numbers; the other columns keep
    // the General format although their cells are text too.
    const bool text = letters == "I" || letters == "K" || letters == "L";
    SCOPED_TRACE(letters);
    EXPECT_EQ(book.columnFormats.at(letters), text ? "@" : "General");
    const auto index = static_cast<std::size_t>(column - 1);
    EXPECT_EQ(book.cells.at(letters + "1").value, headers[index]);
    for (const char* row : {"2", "4"}) {
      const ReadCell& cell = book.cells.at(letters + row);
      EXPECT_EQ(cell.value, *full[index]);
      EXPECT_EQ(cell.type, "s");
      EXPECT_EQ(cell.numberFormat, text ? "@" : "General");
    }
  }
  EXPECT_EQ(book.cells.at("F3").value, "ИП Иванов");
  EXPECT_EQ(book.cells.at("O3").value, "https://127.0.0.1/producers/7");
  // 15 headers, 15 cells each in rows 2 and 4, and the two filled fields of row 3: 47.
  EXPECT_EQ(book.cells.size(), 15u * 3 + 2);  // empty fields left no cell, no row 5
}

// All endings share one temporary folder, so each pass also starts from what the one before left.
// The log must stay empty: giving up a workbook is no error to report.
TEST_F(WorkbookTest, EveryEndingButDeliveryLeavesNothingBehind) {
  enum class Ending { kFinishFalseAfterRows, kFinishFalseHeaderOnly, kDestroyedUnfinished };
  for (Ending ending : {Ending::kFinishFalseAfterRows, Ending::kFinishFalseHeaderOnly,
                        Ending::kDestroyedUnfinished}) {
    SCOPED_TRACE(static_cast<int>(ending));
    auto workbook = MakeWorkbook();
    workbook->Open();
    // The file is on disk from Open on, so the empty folder below shows a removal and not a file
    // that was never made.
    ASSERT_TRUE(fs::is_regular_file(workbook->FilePath()));
    if (ending != Ending::kFinishFalseHeaderOnly) workbook->WriteRow(FullRecord());
    if (ending == Ending::kDestroyedUnfinished)
      workbook.reset();
    else
      EXPECT_TRUE(workbook->Finish(false).empty());
    EXPECT_TRUE(TempIsEmpty());
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(WorkbookTest, OpenThroughARegularFileFailsClearlyAndFinishIsSafe) {
  const fs::path plainFile = temp_ / "plain";
  { std::ofstream(plainFile) << "x"; }
  for (const fs::path& folder : {plainFile, plainFile / "sub"}) {
    SCOPED_TRACE(folder.string());
    auto workbook = MakeWorkbook(folder);
    try {
      workbook->Open();
      ADD_FAILURE() << "Open did not throw";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("Не удалось создать папку для файла с результатами"),
                std::string::npos) << message;
      EXPECT_NE(message.find(folder.string()), std::string::npos) << message;
      // The message must carry the system's reason as well as the folder; both paths fail with
      // ENOTDIR because `plain` is no directory.
      EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
    }
    EXPECT_TRUE(workbook->Finish(false).empty());
  }
  // The plain file is the sole entry left: the failed attempts neither removed it nor added to the
  // folder.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(temp_), {}),
            std::vector<fs::path>{plainFile});
}

// Cutting must not lose the row or the file: the rest of the record is written and Finish still
// delivers.
TEST_F(WorkbookTest, OverlongCellIsCutOnACharacterAndLogged) {
  auto workbook = MakeWorkbook();
  workbook->Open();
  ProducerRecord record = FullRecord();
  // The letter takes two bytes in UTF-8 but counts as one unit against the limit, so a limit
  // applied to bytes would keep only half of the expected text.
  record.description = Repeated("ж", kCellTextLimit + 10);
  workbook->WriteRow(record);
  const fs::path file = workbook->Finish(true);
  ASSERT_FALSE(file.empty());

  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Строка 2, столбец G («Описание»)"), std::string::npos) << log_[0];
  const ReadWorkbook book = ReadXlsx(file);
  EXPECT_EQ(book.cells.at("G2").value, Repeated("ж", kCellTextLimit));
  EXPECT_EQ(book.cells.at("F2").value, record.name);
}

TEST_F(WorkbookTest, MalformedTextKeepsTheFileReadable) {
  auto workbook = MakeWorkbook();
  workbook->Open();
  ProducerRecord record;
  // 0xFF can't occur in UTF-8 and 0xD0 starts a two-byte sequence that never ends; each becomes
  // one U+FFFD.
  record.name = "Ферма\xFF\xD0";
  // The tab may stand in XML as it is, while 0x01 isn't allowed in XML 1.0 and needs the escape.
  record.description = "строка\x01и\tтаб";
  workbook->WriteRow(record);
  const fs::path file = workbook->Finish(true);
  ASSERT_FALSE(file.empty());

  const ReadWorkbook book = ReadXlsx(file);
  EXPECT_EQ(book.cells.at("F2").value, "Ферма\uFFFD\uFFFD");
  // The file keeps a control character in the format's escaped form, which spreadsheet
  // programs turn back into the character; openpyxl shows the escape as it is.
  EXPECT_EQ(book.cells.at("G2").value, "строка_x0001_и\tтаб");
}

// Writes a full sheet of 1,048,576 rows, the header among them. The refused row must leave the
// workbook usable: Finish still delivers the rows written before it.
TEST_F(WorkbookTest, RowPastTheLastSheetRowThrowsAndKeepsTheRowsBefore) {
  auto workbook = MakeWorkbook();
  workbook->Open();
  ProducerRecord marked;
  marked.inn = "0001";
  const ProducerRecord empty;
  workbook->WriteRow(marked);  // row 2
  // Fills rows 3 to 1048575 with records that leave no cells, which keeps the file small while the
  // row count still moves on.
  for (int row = 3; row < static_cast<int>(LXW_ROW_MAX); ++row) workbook->WriteRow(empty);
  workbook->WriteRow(marked);  // the last row of the sheet
  try {
    workbook->WriteRow(marked);
    ADD_FAILURE() << "a row past the last one was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("1048577"), std::string::npos) << error.what();
  }
  const fs::path file = workbook->Finish(true);
  ASSERT_FALSE(file.empty());

  const ReadWorkbook book = ReadXlsx(file);
  EXPECT_EQ(book.cells.at("I2").value, "0001");
  EXPECT_EQ(book.cells.at("I1048576").value, "0001");
  // The headers and the two marked cells, so the refused row left nothing.
  EXPECT_EQ(book.cells.size(), 15u + 2);
}

// A failure while the file is completed doesn't throw: Finish returns an empty path and the reason
// goes to the log.
TEST_F(WorkbookTest, FailureToCompleteTheFileIsLoggedAndCleanedUp) {
  auto workbook = MakeWorkbook();
  workbook->Open();
  workbook->WriteRow(FullRecord());
  // The path is taken before Finish, which returns an empty one here.
  const fs::path file = workbook->FilePath();
  fs::remove(file);
  fs::create_directory(file);  // the library now finds a folder where its file should be

  EXPECT_TRUE(workbook->Finish(true).empty());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Не удалось записать файл с результатами"), std::string::npos) << log_[0];
  EXPECT_NE(log_[0].find(file.string()), std::string::npos) << log_[0];
  // The cleanup must also remove the folder that took the file's place.
  EXPECT_TRUE(TempIsEmpty());
}

// One row of each kind; the changed values look like numbers and one of them is empty.
ChangeReport SampleChanges() {
  ChangeReport report;
  report.rows = {
      {ChangeKind::New, "https://127.0.0.1/producers/8", "ООО «Новая»", "", "", ""},
      {ChangeKind::Gone, "https://127.0.0.1/producers/3", "ИП Петров", "", "", ""},
      {ChangeKind::Changed, "https://127.0.0.1/producers/42", "ООО «Сыроварня»", "Телефон",
       "0012345", "0012346"},
      {ChangeKind::Changed, "https://127.0.0.1/producers/42", "ООО «Сыроварня»", "ИНН", "",
       "007712345678"},
  };
  // The counts are of cards, not rows: the two Changed rows are two fields of one card, so they
  // count as 1.
  report.counts = {1, 1, 1};
  return report;
}

// Writes the same two rows into two workbooks, one without and one with the changes sheet, so that
// the first sheets can be compared.
TEST_F(WorkbookTest, TheChangesSheetFollowsTheFirstSheetAndLeavesItAsItIs) {
  std::vector<fs::path> files;
  for (bool withChanges : {false, true}) {
    auto workbook = MakeWorkbook(temp_ / (withChanges ? "with" : "without"));
    fs::create_directory(temp_ / (withChanges ? "with" : "without"));
    workbook->Open();
    workbook->WriteRow(FullRecord());
    workbook->WriteRow(FullRecord());
    if (withChanges) workbook->WriteChanges(SampleChanges());
    files.push_back(workbook->Finish(true));
    ASSERT_FALSE(files.back().empty());
  }
  EXPECT_TRUE(log_.empty());
  const ReadWorkbook without = ReadXlsx(files[0]);
  const ReadWorkbook with = ReadXlsx(files[1]);
  EXPECT_EQ(without.sheets, 1);
  ASSERT_EQ(with.sheets, 2);
  EXPECT_EQ(with.activeSheet, 0);
  // The casts limit the comparison to the first sheet's facts; the number of sheets differs by
  // design.
  EXPECT_TRUE(static_cast<const ReadSheet&>(with) == static_cast<const ReadSheet&>(without));

  const ReadSheet& changes = with.laterSheets.at(0);
  EXPECT_EQ(changes.title, "Изменения");
  EXPECT_EQ(changes.frozenPane, "A2");
  EXPECT_EQ(changes.autoFilter, "A1:F1");
  ASSERT_FALSE(changes.selections.empty());
  EXPECT_EQ(changes.selections.back().activeCell, "A2");
  for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
    EXPECT_EQ(changes.columnFormats.at(letter), "@") << letter;
  }
  EXPECT_EQ(changes.columnFormats.at("G"), "General");
  const std::vector<std::vector<std::string>> expected = {
      {"Изменение", "Карточка на сайте", "Название", "Поле", "Было", "Стало"},
      {"новый", "https://127.0.0.1/producers/8", "ООО «Новая»", "", "", ""},
      {"пропал", "https://127.0.0.1/producers/3", "ИП Петров", "", "", ""},
      {"изменён", "https://127.0.0.1/producers/42", "ООО «Сыроварня»", "Телефон", "0012345",
       "0012346"},
      {"изменён", "https://127.0.0.1/producers/42", "ООО «Сыроварня»", "ИНН", "", "007712345678"}};
  std::size_t filled = 0;
  for (std::size_t row = 0; row < expected.size(); ++row) {
    for (std::size_t column = 0; column < expected[row].size(); ++column) {
      const std::string reference = ColumnLetters(static_cast<int>(column) + 1) + std::to_string(row + 1);
      SCOPED_TRACE(reference);
      // Empty "was" and "now" texts leave no cell, as on the first sheet.
      if (expected[row][column].empty()) {
        EXPECT_EQ(changes.cells.count(reference), 0u);
        continue;
      }
      ++filled;
      const ReadCell& cell = changes.cells.at(reference);
      EXPECT_EQ(cell.value, expected[row][column]);
      EXPECT_EQ(cell.type, "s");
      EXPECT_EQ(cell.numberFormat, "@");
    }
  }
  EXPECT_EQ(changes.cells.size(), filled);
}

// One character over the limit is the smallest text that gets cut. The log line must name the
// sheet, since row 2 and column E exist on both sheets.
TEST_F(WorkbookTest, AnOverlongChangeIsCutAndLoggedWithItsSheet) {
  auto workbook = MakeWorkbook();
  workbook->Open();
  workbook->WriteRow(FullRecord());
  ChangeReport report;
  report.rows = {{ChangeKind::Changed, "https://127.0.0.1/producers/42", "ООО «Сыроварня»",
                  "Описание", Repeated("ж", kCellTextLimit + 1), "коротко"}};
  workbook->WriteChanges(report);
  const fs::path file = workbook->Finish(true);
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("Лист «Изменения», строка 2, столбец E («Было»)"), std::string::npos)
      << log_[0];
  const ReadWorkbook book = ReadXlsx(file);
  EXPECT_EQ(book.laterSheets.at(0).cells.at("E2").value, Repeated("ж", kCellTextLimit));
  EXPECT_EQ(book.laterSheets.at(0).cells.at("F2").value, "коротко");
}

// Letters act as digits from 1 to 26 with no zero, so 26 is Z and 27 is AA; 702 = 26 * 26 + 26 is
// ZZ and 703 needs a third letter. Column 0 gives an empty text.
TEST(ColumnLettersTest, MatchesA1ReferenceStyle) {
  const std::pair<int, const char*> cases[] = {{1, "A"},   {15, "O"},  {26, "Z"},
                                               {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                               {702, "ZZ"}, {703, "AAA"}, {0, ""}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(ColumnLetters(column), letters) << column;
}

// The limit counts UTF-16 code units. With a limit of 3 the letter a takes one unit and the emoji
// two, so the b after them is dropped; with a limit of 2 the emoji doesn't fit and goes whole
// instead of leaving half a pair.
TEST(FitCellTextTest, CutsOnWholeCharactersAndReplacesMalformedBytes) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
    bool cut;
  };
  // A literal is split after a hex escape where the next letter is itself a hex digit, as the
  // escape would otherwise swallow it. Replacing malformed bytes doesn't set `cut`, which reports
  // text dropped for length.
  const Case cases[] = {
      {"abc", 3, "abc", false},
      {"abcd", 3, "abc", true},
      {"жжж", 3, "жжж", false},
      {"жжжж", 3, "жжж", true},
      {"a\U0001F600b", 3, "a\U0001F600", true},  // outside the BMP: two units
      {"a\U0001F600", 2, "a", true},
      {"", 3, "", false},
      {"\xFF" "a", 3, "\uFFFD" "a", false},
      {"a\xD0", 3, "a\uFFFD", false},                     // sequence cut short
      {"a\xE2\x82" "b", 5, "a\uFFFD" "b", false},          // one per maximal subpart
      {"\xED\xA0\x80", 5, "\uFFFD\uFFFD\uFFFD", false},  // a surrogate
      {"\xC0\xAF", 5, "\uFFFD\uFFFD", false},            // overlong
      {"\xF4\x90\x80\x80", 5, "\uFFFD\uFFFD\uFFFD\uFFFD", false},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    const CellText fitted = FitCellText(c.text, c.limit);
    EXPECT_EQ(fitted.text, c.expected) << c.text;
    EXPECT_EQ(fitted.cut, c.cut) << c.text;
  }
}

}  // namespace
