#include "scraper/results_delivery.h"

#include <exception>
#include <stdexcept>
#include <string>

std::unique_ptr<ResultsWorkbook> MakeResultsWorkbook(const WorkbookFactory& make, WorkbookLog log) {
  std::unique_ptr<ResultsWorkbook> book = make ? make(std::move(log)) : nullptr;
  if (!book) throw std::runtime_error("файл результатов не создан");
  return book;
}

std::filesystem::path FinishResultsWorkbook(ResultsWorkbook& book, bool anyRow, ResultsUse use,
                                            const WorkbookLog& log) {
  if (use == ResultsUse::Named) return book.Finish(true);
  if (anyRow) log("Открываем файл с результатами");
  return book.Finish(anyRow);
}

std::filesystem::path WriteRecordsWorkbook(const std::vector<ProducerRecord>& records,
                                           const WorkbookFactory& make, ResultsUse use,
                                           const WorkbookLog& log, const ChangeReport* changes) {
  std::unique_ptr<ResultsWorkbook> book;
  std::size_t rows = 0;
  bool complete = false;
  try {
    book = MakeResultsWorkbook(make, log);
    book->Open();
    for (const ProducerRecord& record : records) book->WriteRow(record), ++rows;
    if (changes != nullptr) book->WriteChanges(*changes);
    complete = true;
  } catch (const std::exception& error) {
    log(std::string("Ошибка: ") + error.what());
  }
  if (!book) return {};
  // A named file is all of the records or none; the user's eyes see the rows written.
  if (use == ResultsUse::Named && !complete) return book->Finish(false);
  return FinishResultsWorkbook(*book, rows > 0, use, log);
}
