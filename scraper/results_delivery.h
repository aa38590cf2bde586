// A results workbook from its making to its finished file, as every use goes through it:
// the run's card phase, an interrupted run the user ends without continuing it, and the
// command line's export of a stored run.
//
// Threads: the caller's. Errors: MakeResultsWorkbook throws (std::runtime_error, with a
// Russian message); FinishResultsWorkbook and WriteRecordsWorkbook never throw but what
// `log` throws.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "scraper/producer_record.h"
#include "scraper/results_workbook.h"

// Whom a workbook is for: the user's eyes (a run's results: "Открываем файл с
// результатами" before the file is shown, and no file without a row), or a file the user
// named (kept even without a row; nothing announced).
enum class ResultsUse { Shown, Named };

// A new workbook, not yet opened; throws "файл результатов не создан" when `make` gives
// none (or is empty). A workbook whose Open fails is still finished (Finish(false)).
std::unique_ptr<ResultsWorkbook> MakeResultsWorkbook(const WorkbookFactory& make, WorkbookLog log);

// Finishes `book` for `use`. The finished file, or empty.
std::filesystem::path FinishResultsWorkbook(ResultsWorkbook& book, bool anyRow, ResultsUse use,
                                            const WorkbookLog& log);

// `records` as the rows of a new workbook, written as a card phase writes them, and
// `changes`, when given, after them: a workbook that cannot be made, opened or written
// gives "Ошибка: <why>"; for the user's eyes the rows before a failing one are shown, a
// named file is then not written. The finished file, or empty.
std::filesystem::path WriteRecordsWorkbook(const std::vector<ProducerRecord>& records,
                                           const WorkbookFactory& make, ResultsUse use,
                                           const WorkbookLog& log,
                                           const ChangeReport* changes = nullptr);
