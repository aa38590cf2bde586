// The window's results workbook in the results folder: written as the program writes every
// workbook (into a private folder of the temp folder, results_file.h), and once complete
// moved into the results folder (made with the user's usual mode when missing) under its
// own name, "Производители <date> <time>.xlsx", or " (2)", " (3)"... before the extension
// when that name is taken: created exclusively, never through a link, with the user's
// usual file mode (app/file_move.h), so that others the user lets read the folder can
// read it. When it cannot go there, the log says why and the complete file stays where
// it was written; that is then the file shown. The run's rows are in the results store
// either way.
//
// Threads, ownership and errors as the workbook it wraps: one thread at a time; the object
// owns that workbook; Finish never throws but what the log function throws.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "scraper/results_workbook.h"

// "<stem> (<number>)<extension>" for a number above 1, else `name` itself.
std::string NumberedFileName(const std::string& name, int number);

// Moves the complete file `file` into `folder` (made when missing) as described above. The
// new path, or why it did not go (the system's reason); `file` is then still there.
struct MovedIntoFolder {
  std::filesystem::path path;
  std::string failure;
};
MovedIntoFolder MoveIntoResultsFolder(const std::filesystem::path& file,
                                      const std::filesystem::path& folder);

class ResultsFolderWorkbook final : public ResultsWorkbook {
 public:
  ResultsFolderWorkbook(std::unique_ptr<ResultsWorkbook> written, std::filesystem::path folder,
                        WorkbookLog log);

  void Open() override { written_->Open(); }
  void WriteRow(const ProducerRecord& record) override { written_->WriteRow(record); }
  void WriteChanges(const ChangeReport& report) override { written_->WriteChanges(report); }
  std::filesystem::path Finish(bool AnyCardParsed) override;

 private:
  std::unique_ptr<ResultsWorkbook> written_;
  const std::filesystem::path folder_;
  WorkbookLog log_;
};

// The factory of the window's workbooks: .xlsx, into `folder`.
WorkbookFactory ResultsFolderWorkbooks(std::filesystem::path folder);
