// A results workbook (.xlsx or CSV) that ends up in the output file the user named: it is
// written as the program writes every workbook, into a private folder of the temp folder,
// and once complete it is moved to the output file (output_file.h), never over a file
// that is there. Should that fail, the log says why and the complete file stays where it
// was written; that is then the file shown, so nothing collected is lost.
//
// Threads, ownership and errors as the workbook it wraps: one thread at a time; the object
// owns that workbook; Finish never throws.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "cli/output_file.h"
#include "scraper/results_workbook.h"

class DeliveredWorkbook final : public ResultsWorkbook {
 public:
  DeliveredWorkbook(std::unique_ptr<ResultsWorkbook> written, std::filesystem::path output,
                    WorkbookLog log);

  void Open() override { written_->Open(); }
  void WriteRow(const ProducerRecord& record) override { written_->WriteRow(record); }
  void WriteChanges(const ChangeReport& report) override { written_->WriteChanges(report); }
  std::filesystem::path Finish(bool AnyCardParsed) override;

 private:
  std::unique_ptr<ResultsWorkbook> written_;
  const std::filesystem::path output_;
  WorkbookLog log_;
};

// The workbook of `output`'s format that ends up there.
std::unique_ptr<ResultsWorkbook> OutputWorkbook(const OutputFile& output, WorkbookLog log);

// Writes `records`, and `changes` when there are any, into the workbook of `output`; true
// when the file is there, complete. What went wrong goes to `log`.
bool WriteOutputWorkbook(const OutputFile& output, const std::vector<ProducerRecord>& records,
                         const ChangeReport* changes, const WorkbookLog& log);
