#include "cli/delivered_workbook.h"

#include <utility>

#include "scraper/csv_results_workbook.h"
#include "scraper/results_file.h"
#include "scraper/xlsx_results_workbook.h"

namespace {

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

}  // namespace

std::optional<std::string> UndeliveredNote(const OutputDelivery& delivery,
                                           const std::filesystem::path& output,
                                           const std::filesystem::path& store) {
  if (delivery.delivered) return std::nullopt;
  std::string note = "Файл с результатами " + Quoted(output) + " не записан";
  if (!delivery.rows) return note;
  if (!delivery.failure.empty()) note += ": " + delivery.failure;
  if (!delivery.kept.empty()) return note + "; записи сохранены в " + Quoted(delivery.kept);
  return note + "; записи выгрузки остались в " + Quoted(store) +
         ", в файл их записывает команда export";
}

DeliveredWorkbook::DeliveredWorkbook(std::unique_ptr<ResultsWorkbook> written,
                                     std::filesystem::path output, WorkbookLog log,
                                     std::shared_ptr<OutputDelivery> delivery)
    : written_(std::move(written)),
      output_(std::move(output)),
      log_(std::move(log)),
      delivery_(std::move(delivery)) {}

std::filesystem::path DeliveredWorkbook::Finish(bool AnyCardParsed) {
  OutputDelivery ignored;
  OutputDelivery& delivery = delivery_ ? *delivery_ : ignored;
  delivery.rows = AnyCardParsed;
  const std::filesystem::path complete = written_->Finish(AnyCardParsed);
  if (complete.empty()) return {};
  if (const std::optional<std::string> failure = MoveToNewFile(complete, output_)) {
    try {
      delivery.kept = complete;
      delivery.failure = *failure;
      if (log_)
        log_("Не удалось записать файл с результатами «" + output_.string() + "»: " + *failure +
             "; он остался в «" + complete.string() + "»");
    } catch (...) {
      // Only the log function can throw here; the file is kept either way.
    }
    return complete;
  }
  delivery.delivered = true;
  RemoveEmptiedFolderOf(complete);
  return output_;
}

std::unique_ptr<ResultsWorkbook> OutputWorkbook(const OutputFile& output, WorkbookLog log,
                                                std::shared_ptr<OutputDelivery> delivery) {
  std::unique_ptr<ResultsWorkbook> written;
  if (output.format == ResultsFormat::Csv) {
    written = std::make_unique<CsvResultsWorkbook>(log);
  } else {
    written = std::make_unique<XlsxResultsWorkbook>(log);
  }
  return std::make_unique<DeliveredWorkbook>(std::move(written), output.path, std::move(log),
                                             std::move(delivery));
}
