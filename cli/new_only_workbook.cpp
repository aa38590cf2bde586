/*
 * Passes on only the rows whose card address is new according to the supplied question, and counts
 * offered and written rows for a closing log line.
 */
#include "cli/new_only_workbook.h"

#include <utility>

NewOnlyWorkbook::NewOnlyWorkbook(std::unique_ptr<ResultsWorkbook> written, NoveltyQuestion isNew,
                                 WorkbookLog log)
    : written_(std::move(written)), isNew_(std::move(isNew)), log_(std::move(log)) {}

void NewOnlyWorkbook::WriteRow(const ProducerRecord& record) {
  ++offered_;
  const Novelty novelty = isNew_(record.cardUrl);
  // Only the first unanswered question is logged, so a lasting failure does not fill the log.
  if (novelty.unknownBecause && !unknownLogged_) {
    unknownLogged_ = true;
    if (log_)
      log_("Не удалось узнать, есть ли производитель в прошлых выгрузках, он записан: " +
           *novelty.unknownBecause);
  }
  // A producer whose novelty is unknown is written, so a failed lookup loses no row.
  if (!novelty.isNew && !novelty.unknownBecause) return;
  written_->WriteRow(record);
  ++writtenRows_;
}

std::filesystem::path NewOnlyWorkbook::Finish(bool AnyCardParsed) {
  if (AnyCardParsed && log_) {
    try {
      log_("Новых производителей в файле с результатами: " + std::to_string(writtenRows_) + " из " +
           std::to_string(offered_));
    } catch (...) {
      // Only the log function can throw here; the file is finished all the same.
    }
  }
  return written_->Finish(AnyCardParsed);
}
