// The results workbook as the run's card phase sees it: opened once, one row per parsed
// card, at most once the change report against the previous comparable run, finished
// once. All calls come from the run thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "scraper/change_report.h"
#include "scraper/producer_record.h"

class ResultsWorkbook {
 public:
  virtual ~ResultsWorkbook() = default;

  // Creates the workbook with its header row and sheet set-up. Throws std::exception
  // with a message that says what failed; Finish(false) is still called afterwards.
  virtual void Open() = 0;

  // Writes `record` as the next row. Throws when the row can never be written (the
  // sheet is full); the rows written before stay.
  virtual void WriteRow(const ProducerRecord& record) = 0;

  // Optional, once, after the last row and before Finish: the change report as a table of
  // its own, where the file can hold a second table (a file that cannot ignores it). No
  // report, no call: then the file has no such table. Throws when it cannot be written;
  // the rows written before stay.
  virtual void WriteChanges(const ChangeReport& report) = 0;

  // Ends the workbook. With AnyCardParsed true it completes the file and returns its
  // path, to be shown to the user; with false it removes what it wrote and returns an
  // empty path. Never throws: a failure is reported through the log function the
  // workbook was made with, and the returned path is then empty.
  virtual std::filesystem::path Finish(bool AnyCardParsed) = 0;
};

// Appends one log line with the given text (the run adds time stamp and ": ").
using WorkbookLog = std::function<void(const std::string& text)>;
using WorkbookFactory = std::function<std::unique_ptr<ResultsWorkbook>(WorkbookLog log)>;
