// What the program does with an interrupted run it found at start, independent of the
// front end: the question put to the user, and what "Нет" does. "Да" is a run made with
// RunSetup::continued set to the claimed run (scraper/run_setup.h).
//
// Threads: the front end's thread, before any run of the program is started.
#pragma once

#include <filesystem>
#include <string>

#include "scraper/results_workbook.h"
#include "scraper/run_journal.h"
#include "scraper/run_view.h"

// "Предыдущая выгрузка, начатая <дата время>, прервалась: собрано N из M карточек.\n
// Продолжить её?"; for a run without a card list "собрано 0 карточек", without "из M".
// The date and time are those of the log's time stamps, in local time.
std::string InterruptedRunQuestion(const InterruptedRun& run);

// "Нет": ends the claimed run in the journal (RunEnd::Dismissed) and closes it as a
// stopped run is closed. The log shows the run's stored lines and whatever the journal
// says; its records, when it has any, go into a new workbook made by `makeWorkbook`,
// in card-list order, which is shown after "Открываем файл с результатами"; then the
// end line, and the log file in `logDirectory` holds all of it. These closing lines are
// not stored: the run has ended in the journal. Nothing is thrown: a workbook that fails
// logs "Ошибка: <why>" and is not shown.
void DismissInterruptedRun(RunJournal& journal, const InterruptedRun& run, RunView& view,
                           const std::filesystem::path& logDirectory,
                           const WorkbookFactory& makeWorkbook);
