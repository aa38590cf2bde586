// What the program does with an interrupted run it found at start, independent of the
// front end: the question put to the user, and what "Нет" does. "Да" is a run made with
// RunSetup::continued set to the claimed run (scraper/run_setup.h).
//
// Threads: the question on the front end's thread; the dismissal on any one thread (the
// program session gives it one of its own), while the front end watches its log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "app/category_entry.h"
#include "scraper/results_workbook.h"
#include "scraper/run_journal.h"
#include "scraper/run_log.h"
#include "scraper/run_setup.h"
#include "store/results_store.h"

// "Предыдущая выгрузка, начатая <дата время>, прервалась: собрано N из M карточек.\n
// Рубрики: <names>.\nПродолжить её?"; for a run without a card list "собрано 0 карточек",
// without "из M"; "Рубрика: " for one category, " (тестовая выгрузка)" after the names of
// a test export. A category is named by the label (without its leading blanks) of the
// first of `entries` with its listing URL ("0" for the whole catalog), else by its URL.
// The date and time are those of the log's time stamps, in local time.
std::string InterruptedRunQuestion(const InterruptedRun& run,
                                   const std::vector<CategoryEntry>& entries);
// The same for a run claimed by its outline (store/results_store.h).
std::string InterruptedRunQuestion(const ClaimedRunOutline& run,
                                   const std::vector<CategoryEntry>& entries);

// How a dismissed run is closed: its workbook, how that is shown, where its log file goes
// and the tick that names it.
struct Dismissal {
  WorkbookFactory workbook;
  ResultsOpener openResults;
  std::filesystem::path logDirectory;
  std::int32_t tick = 0;
  std::stop_token abandon;  // the program is quitting: nothing more is shown or written
};

// "Нет": ends the claimed run in the journal (RunEnd::Dismissed) and closes it, in `log`,
// as a stopped run is closed: its stored lines and whatever the journal says; its
// records, when it has any, in a new workbook in card-list order, which is shown after
// "Открываем файл с результатами"; then the end line, and the log file holds all of it.
// These closing lines are not stored: the run has ended in the journal. The log's state
// is Ended at the end. Nothing is thrown: a workbook that fails logs "Ошибка: <why>" and
// is not shown.
void DismissInterruptedRun(RunJournal& journal, const InterruptedRun& run, RunLog& log,
                           const Dismissal& how);
