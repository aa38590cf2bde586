// The results as a CSV file, for readers that take text rather than a workbook: UTF-8 with
// a byte-order mark (so that spreadsheet applications read the Cyrillic right), the
// workbook's header row, then one row per record; a field that holds a comma, a double
// quote, CR or LF is put in double quotes with its double quotes doubled (RFC 4180), and
// every row, the last one too, ends with CR LF. Texts are written as they are, but for
// one thing: a spreadsheet that opens the file would take a text that begins with "=",
// "@", a tab or a CR, or with "+" or "-" followed by anything but a digit, a blank or
// "(", for a formula, so such a text gets an apostrophe in front ("'=HYPERLINK(...)");
// phone numbers such as "+7 (800) 555-01-23" and negative numbers stay as they are.
// Nothing is cut, and every text the run gives is valid UTF-8. A row that cannot be
// written whole is taken out again, so the file keeps the rows before it and stays
// readable.
//
// A CSV file holds one table: WriteChanges leaves the file as it is (the command line
// writes a change report as a CSV file of its own, csv_change_table.h).
//
// Open writes "Производители <date> <time>.csv.part" into a new private results folder of
// the temp folder (results_file.h) and Finish(true) gives it its final name, as the .xlsx
// workbook does; each row goes to the file as it comes, so none is held in memory.
//
// Threads: one thread at a time (the run thread) calls every member. Ownership: the object
// owns the folder and the file until Finish(true) has completed the file; what it did not
// hand over it removes in Finish(false) or its destructor. Errors: Open and WriteRow throw
// std::runtime_error with a Russian message; Finish never throws and reports a failure as
// a line through the WorkbookLog.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "scraper/results_file.h"
#include "scraper/results_workbook.h"

// `text` as the file holds it: with the apostrophe in front when a spreadsheet would run
// it as a formula (see above), else unchanged.
std::string FormulaSafeText(std::string_view text);

inline constexpr std::string_view kCsvByteOrderMark = "\xEF\xBB\xBF";

// One CSV row of `fields`, each made formula-safe and quoted as above, with its CR LF.
std::string CsvRow(std::span<const std::string_view> fields);
std::string CsvRow(const std::array<const std::string*, ProducerRecord::kColumnCount>& fields);

class CsvResultsWorkbook final : public ResultsWorkbook {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `tempFolder` empty: the system's temp folder. `clock` gives the moment in the name.
  explicit CsvResultsWorkbook(WorkbookLog log, std::filesystem::path tempFolder = {},
                              Clock clock = std::chrono::system_clock::now);
  ~CsvResultsWorkbook() override;

  CsvResultsWorkbook(const CsvResultsWorkbook&) = delete;
  CsvResultsWorkbook& operator=(const CsvResultsWorkbook&) = delete;

  void Open() override;
  void WriteRow(const ProducerRecord& record) override;
  void WriteChanges(const ChangeReport&) override {}
  std::filesystem::path Finish(bool AnyCardParsed) override;

 private:
  void Write(std::string_view bytes, int row);

  WorkbookLog log_;
  std::filesystem::path tempFolder_;
  Clock clock_;
  ResultsFile file_;
  bool open_ = false;
  int nextRow_ = 1;                 // 1-based row number of the next row, as a spreadsheet counts
  unsigned long long written_ = 0;  // bytes of the whole rows in the file
  bool delivered_ = false;
};
