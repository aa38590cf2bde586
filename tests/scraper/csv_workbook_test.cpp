// The CSV results file, written for real and read back with Python's csv module.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "scraper/csv_results_workbook.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/support/temp_folder.h"
#include "workbook_reader.h"

namespace fs = std::filesystem;

namespace {

// The clock handed to the workbooks, fixed so that the file name can be checked. Months count from
// 0, so 11 is December, and tm_isdst -1 lets mktime work out daylight saving for the local zone.
std::chrono::system_clock::time_point Moment() {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 18;
  local.tm_hour = 16;
  local.tm_min = 45;
  local.tm_sec = 3;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Copies the values Columns() points to, in column order, to compare with a row read back.
std::vector<std::string> Fields(const ProducerRecord& record) {
  std::vector<std::string> fields;
  for (const std::string* field : record.Columns()) fields.push_back(*field);
  return fields;
}

// The workbook's log callback writes into log_, so an empty log_ means that nothing was reported,
// and a workbook must not outlive its fixture. temp_ is initialised from folder_ and has to stay
// declared after it.
class CsvWorkbookTest : public ::testing::Test {
 protected:
  std::unique_ptr<CsvResultsWorkbook> MakeWorkbook() {
    return std::make_unique<CsvResultsWorkbook>(
        [this](const std::string& line) { log_.push_back(line); }, temp_, Moment);
  }

  const TempFolder folder_{"csv-workbook-test"};
  const fs::path temp_ = folder_.path();
  std::vector<std::string> log_;
};

// Writes nine awkward texts and one formula record, then compares the rows read back with the
// records and the header with that of an .xlsx workbook.
TEST_F(CsvWorkbookTest, RowsReadBackExactlyUnderTheWorkbooksHeader) {
  // Each record puts one kind of awkward text into several columns.
  const std::vector<std::string> texts = {
      "ООО «Сыроварня», Дмитров",  // a comma
      "ООО \"Сыроварня\"",         // double quotes
      "\"",                        // a lone double quote
      "Сыры твёрдые\nи мягкие",    // LF
      "строка\r\nи ещё\rодна",     // CR LF and a lone CR
      "  пробелы по краям  ",      // leading and trailing blanks
      "007712345678",              // leading zeros
      "a;b\tc",                    // a semicolon and a tab, no quoting needed
      "",                          // empty
  };
  auto workbook = MakeWorkbook();
  workbook->Open();
  std::vector<ProducerRecord> written;
  for (const std::string& text : texts) {
    ProducerRecord record;
    record.name = text;
    record.inn = text;
    // Here the text sits inside a longer field, while name and inn consist of it alone.
    record.description = "до " + text + " после";
    record.cardUrl = "https://127.0.0.1/producers/" + std::to_string(written.size());
    workbook->WriteRow(record);
    written.push_back(record);
  }
  // A text a spreadsheet would run as a formula is read back with its apostrophe.
  ProducerRecord formula;
  // Of these fields only name and email gain an apostrophe: the phone starts with "+" but a digit
  // follows, and the description has its "=" in the middle.
  formula.name = "=HYPERLINK(\"https://example.ru\",\"клик\")";
  formula.description = "до =1+2 после";  // only a text's first characters count
  formula.phone = "+7 (800) 555-01-23";
  formula.email = "@mail";
  formula.cardUrl = "https://127.0.0.1/producers/formula";
  workbook->WriteRow(formula);
  ProducerRecord safe = formula;
  safe.name = "'" + formula.name;
  safe.email = "'@mail";
  written.push_back(safe);
  const fs::path file = workbook->Finish(true);

  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.filename().string(), "Производители 2026-12-18 16-45-03.csv");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(log_.empty());

  const ReadCsvFile csv = ReadCsv(file);
  EXPECT_TRUE(csv.byteOrderMark);
  EXPECT_TRUE(csv.canonical);
  // One header row and ten records make 11 rows.
  ASSERT_EQ(csv.rows.size(), written.size() + 1);

  // No row is written to this one, as only its header, cells A1 to O1, is needed.
  XlsxResultsWorkbook xlsx({}, temp_, Moment);
  xlsx.Open();
  const ReadWorkbook book = ReadXlsx(xlsx.Finish(true));
  std::vector<std::string> header;
  for (char column = 'A'; column <= 'O'; ++column)
    header.push_back(book.cells.at(std::string(1, column) + "1").value);
  EXPECT_EQ(csv.rows[0], header);
  for (std::size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(csv.rows[i + 1], Fields(written[i])) << i;
}

// "=", "@", a tab or a CR in first place gets the apostrophe whatever follows. After a leading "+"
// or "-" the next character decides: a letter or a second sign brings it, while a digit, a blank,
// a parenthesis or the end of the text does not.
TEST(FormulaSafeTextTest, AnApostropheGoesBeforeWhatASpreadsheetWouldRun) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"=1+2", "'=1+2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tтабуляция", "'\tтабуляция"},
      {"\rвозврат", "'\rвозврат"},
      {"+A1", "'+A1"},
      {"-A1", "'-A1"},
      {"--", "'--"},
      {"+7 (800) 555-01-23", "+7 (800) 555-01-23"},
      {"+79001234567", "+79001234567"},
      {"-5", "-5"},
      {"+ 7 800", "+ 7 800"},
      {"- дефис", "- дефис"},
      {"+(495) 123", "+(495) 123"},
      {"+", "+"},
      {"-", "-"},
      {"", ""},
      {"a=b", "a=b"},
      {" =1", " =1"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormulaSafeText(c.text), c.written) << c.text;
}

// Four cases: the workbook is destroyed without Finish or ended with Finish(false), each with no
// row and with one.
TEST_F(CsvWorkbookTest, EveryEndingButDeliveryLeavesNothingBehind) {
  for (const bool destroyed : {false, true}) {
    for (const bool withRows : {false, true}) {
      SCOPED_TRACE(std::to_string(destroyed) + std::to_string(withRows));
      auto workbook = MakeWorkbook();
      workbook->Open();
      if (withRows) workbook->WriteRow(ProducerRecord{});
      if (destroyed)
        workbook.reset();
      else
        EXPECT_TRUE(workbook->Finish(false).empty());
      // After Finish(false) the workbook still exists here, so Finish itself must have removed the
      // file, not the destructor.
      EXPECT_TRUE(fs::is_empty(temp_));
    }
  }
  EXPECT_TRUE(log_.empty());
}

// A row that meets the file size limit halfway is taken out again: the file that is
// delivered afterwards holds the rows before it, and reads back as CSV.
TEST_F(CsvWorkbookTest, ARowThatCannotBeWrittenWholeLeavesTheRowsBefore) {
  // The small row fits under the 16 KiB limit set below along with the header; the 64 KiB
  // description cannot.
  ProducerRecord small;
  small.name = "Ферма";
  ProducerRecord large;
  large.description = std::string(64 * 1024, 'x');

  auto workbook = MakeWorkbook();
  workbook->Open();
  workbook->WriteRow(small);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {
  }, previous{};
  // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
  // limit fails with EFBIG instead.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit limited = saved;
  // Only the soft limit is lowered, so the process may raise it again without privileges.
  limited.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    workbook->WriteRow(large);
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  // Both settings hold for the whole process, so they are put back before the checks and further
  // writes. The limit goes first: the signal stays ignored for as long as the limit is low.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  // The header is row 1 and the small record row 2, so the failed one is row 3.
  EXPECT_NE(message.find("Не удалось записать строку 3"), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
  // The workbook stays usable after the failure, and this record takes the place of the one taken
  // out.
  workbook->WriteRow(small);
  const fs::path file = workbook->Finish(true);
  ASSERT_FALSE(file.empty());
  const ReadCsvFile csv = ReadCsv(file);
  EXPECT_TRUE(csv.canonical);
  ASSERT_EQ(csv.rows.size(), 3u);
  EXPECT_EQ(csv.rows[1], Fields(small));
  EXPECT_EQ(csv.rows[2], Fields(small));
}

}  // namespace
