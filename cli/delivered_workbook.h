// A results workbook (.xlsx or CSV) that ends up in the output file the user named: it is
// written as the program writes every workbook, into a private folder of the temp folder,
// and once complete it is moved to the output file (output_file.h), never over a file
// that is there. Should that fail, the log says why and the complete file stays where it
// was written; that is then the file shown, so nothing collected is lost. What became of
// the output file is told to an OutputDelivery, for the command's note and exit status.
//
// Threads, ownership and errors as the workbook it wraps: one thread at a time; the object
// owns that workbook; Finish never throws.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/output_file.h"
#include "scraper/results_workbook.h"

// What became of the output file, as Finish left it; read once the run has ended.
struct OutputDelivery {
  bool rows = false;           // the run had cards for it (Finish(true))
  bool delivered = false;      // the output file holds them
  std::filesystem::path kept;  // else the complete file where they are, if there is one
  std::string failure;         // why they are not in the output file, when that is known
};

// The note on an output file that does not hold the run's rows, naming where they are
// kept: the complete file, or else the results store `store`; for a run without rows, the
// note that no file was written. None when the file was delivered.
std::optional<std::string> UndeliveredNote(const OutputDelivery& delivery,
                                           const std::filesystem::path& output,
                                           const std::filesystem::path& store);

class DeliveredWorkbook final : public ResultsWorkbook {
 public:
  // `delivery` may be null.
  DeliveredWorkbook(std::unique_ptr<ResultsWorkbook> written, std::filesystem::path output,
                    WorkbookLog log, std::shared_ptr<OutputDelivery> delivery = nullptr);

  void Open() override { written_->Open(); }
  void WriteRow(const ProducerRecord& record) override { written_->WriteRow(record); }
  void WriteChanges(const ChangeReport& report) override { written_->WriteChanges(report); }
  std::filesystem::path Finish(bool AnyCardParsed) override;

 private:
  std::unique_ptr<ResultsWorkbook> written_;
  const std::filesystem::path output_;
  WorkbookLog log_;
  const std::shared_ptr<OutputDelivery> delivery_;
};

// The workbook of `output`'s format that ends up there; `delivery` may be null.
std::unique_ptr<ResultsWorkbook> OutputWorkbook(const OutputFile& output, WorkbookLog log,
                                                std::shared_ptr<OutputDelivery> delivery = nullptr);
