#include "cli/delivered_workbook.h"

#include <system_error>
#include <utility>

#include "scraper/csv_results_workbook.h"
#include "scraper/xlsx_results_workbook.h"

DeliveredWorkbook::DeliveredWorkbook(std::unique_ptr<ResultsWorkbook> written,
                                     std::filesystem::path output, WorkbookLog log)
    : written_(std::move(written)), output_(std::move(output)), log_(std::move(log)) {}

std::filesystem::path DeliveredWorkbook::Finish(bool AnyCardParsed) {
  const std::filesystem::path complete = written_->Finish(AnyCardParsed);
  if (complete.empty()) return {};
  if (const std::optional<std::string> failure = MoveToNewFile(complete, output_)) {
    try {
      if (log_)
        log_("Не удалось записать файл с результатами «" + output_.string() + "»: " + *failure +
             "; он остался в «" + complete.string() + "»");
    } catch (...) {
      // Only the log function can throw here; the file is kept either way.
    }
    return complete;
  }
  std::error_code ignored;
  std::filesystem::remove(complete.parent_path(), ignored);  // its private folder, now empty
  return output_;
}

std::unique_ptr<ResultsWorkbook> OutputWorkbook(const OutputFile& output, WorkbookLog log) {
  std::unique_ptr<ResultsWorkbook> written;
  if (output.format == ResultsFormat::Csv) {
    written = std::make_unique<CsvResultsWorkbook>(log);
  } else {
    written = std::make_unique<XlsxResultsWorkbook>(log);
  }
  return std::make_unique<DeliveredWorkbook>(std::move(written), output.path, std::move(log));
}

bool WriteOutputWorkbook(const OutputFile& output, const std::vector<ProducerRecord>& records,
                         const ChangeReport* changes, const WorkbookLog& log) {
  const std::unique_ptr<ResultsWorkbook> book = OutputWorkbook(output, log);
  try {
    book->Open();
    for (const ProducerRecord& record : records) book->WriteRow(record);
    if (changes) book->WriteChanges(*changes);
  } catch (const std::exception& error) {
    log(error.what());
    book->Finish(false);
    return false;
  }
  return book->Finish(true) == output.path;
}
