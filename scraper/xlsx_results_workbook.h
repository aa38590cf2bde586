// The results workbook as an .xlsx file written with libxlsxwriter.
//
// Open creates a new private results folder (mode 0700, locked while the object writes
// there; see results_folder.h) in the temp folder and in it, exclusively (mode 0600), the
// output file "Производители <date> <time>.xlsx.part"; it then prepares the one
// worksheet: the header row, the text format "@" on columns I, K and L, row 1 frozen, an
// AutoFilter on A1:O1 and A2 selected. Rows stream to disk (constant-memory mode), so the
// rows written are not held in memory. Finish(true) completes the file and only then
// gives it its final name, without ".part", so a workbook under its final name is always
// whole.
//
// Threads: one thread at a time (the run thread) calls every member.
// Ownership: the object owns the library's workbook, the private folder, its lock and the
// file until Finish(true) has completed the file; that file and its folder then belong to
// the user. Whatever Finish did not hand over is removed by Finish(false) or the
// destructor; what a killed process leaves is removed at the next start
// (RemoveAbandonedResultsFolders).
// Errors: Open and WriteRow throw std::runtime_error with a Russian message; Finish never
// throws and reports a failure as a line through the WorkbookLog.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "scraper/cell_text.h"
#include "scraper/results_file.h"
#include "scraper/results_workbook.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class XlsxResultsWorkbook final : public ResultsWorkbook {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `tempFolder` empty: the system's temp folder, looked up in Open. `clock` gives the
  // moment written into the file name (local time).
  explicit XlsxResultsWorkbook(WorkbookLog log, std::filesystem::path tempFolder = {},
                               Clock clock = std::chrono::system_clock::now);
  ~XlsxResultsWorkbook() override;

  XlsxResultsWorkbook(const XlsxResultsWorkbook&) = delete;
  XlsxResultsWorkbook& operator=(const XlsxResultsWorkbook&) = delete;

  void Open() override;
  void WriteRow(const ProducerRecord& record) override;
  void WriteChanges(const ChangeReport& report) override;
  std::filesystem::path Finish(bool AnyCardParsed) override;

  // The output file: the one Open created while it is written, under its final name once
  // Finish(true) has completed it (empty before Open or once it is gone).
  const std::filesystem::path& FilePath() const { return file_.Path(); }

 private:
  struct WorkbookDeleter {
    void operator()(lxw_workbook* workbook) const;
  };

  enum class Sheet { Results, Changes };

  void CreatePrivateFile();
  void CreateWorkbook();
  void PrepareSheet(Sheet sheet, lxw_worksheet* worksheet);
  lxw_worksheet* AddChangesSheet();
  void WriteCell(int rowIndex, int columnIndex, const std::string& text);
  void WriteCell(Sheet sheet, lxw_worksheet* worksheet, int rowIndex, int columnIndex,
                 const std::string& text);
  std::filesystem::path Complete();
  void Discard();

  WorkbookLog log_;
  std::filesystem::path tempFolder_;
  Clock clock_;
  ResultsFile file_;
  std::string tmpdir_;  // kept alive for the library's options
  std::unique_ptr<lxw_workbook, WorkbookDeleter> workbook_;
  lxw_worksheet* worksheet_ = nullptr;  // owned by workbook_
  lxw_format* textFormat_ = nullptr;    // owned by workbook_
  int nextRowIndex_ = 0;                // zero-based index of the next data row
  bool delivered_ = false;              // Finish(true) handed the file to the user
};
