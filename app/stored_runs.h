// The history of runs over the program session's results store, as the window's
// «История…» works it: the rows, and what its buttons do with a stored run.
//
//   Open     its workbook (its records in card-list order and, when its end kept a change
//            report against a run still stored, the sheet «Изменения») written by the
//            session's workbook factory, then put in front of the user by the session's
//            opener. A workbook written here before for that run is opened again instead,
//            as long as it is there and unchanged (its size and modification time).
//   SaveAs   the same records (and report) into a file the user named: .csv (any letter
//            case) as CSV, anything else as .xlsx, written by the writers the command
//            line's export uses and then put at that name (saved_file.h).
//   Forget   the run deleted from the store (ResultsStore::ForgetRun).
//   LogLines the run's stored log lines.
//   Claim    the run claimed and read for its continuation, which the front end starts as
//            it starts the continuation of the run offered at start.
// Open, SaveAs, Forget and LogLines go on a thread of the session's and tell their story
// in the log they return, which the front end watches: the lines a run's end writes about
// its results file ("Открываем файл с результатами", "Файл с результатами: <path>"), a
// line that says what was saved or deleted, or "Ошибка: <why>"; its state is Ended once
// they are done. LogLines gives the stored lines as they are (RunLog::AddEarlier).
//
// Threads: every member on the front end's thread. Ownership: the object refers to the
// session, which must outlive it and, through its threads, the work begun here. Errors:
// failures become lines of the returned log; nothing is thrown but std::bad_alloc.
#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

#include "app/category_entry.h"
#include "app/program_session.h"
#include "app/run_history.h"
#include "scraper/run_log.h"
#include "store/store_result.h"

class DeliveredWorkbooks;

class StoredRuns {
 public:
  explicit StoredRuns(ProgramSession& session);
  ~StoredRuns();

  StoredRuns(const StoredRuns&) = delete;
  StoredRuns& operator=(const StoredRuns&) = delete;

  // The stored runs as history rows, their categories named by `categories`; fails when
  // there is no store or it cannot be read.
  StoreResult<std::vector<HistoryRow>> Rows(const std::vector<CategoryEntry>& categories);

  std::shared_ptr<RunLog> Open(const HistoryRow& run, std::stop_token abandon);
  std::shared_ptr<RunLog> SaveAs(const HistoryRow& run, std::filesystem::path file);
  std::shared_ptr<RunLog> Forget(const HistoryRow& run);
  std::shared_ptr<RunLog> LogLines(const HistoryRow& run);
  StoreResult<std::shared_ptr<const InterruptedRun>> Claim(const HistoryRow& run);

 private:
  // Runs `work` on a session thread with the store and a new log, which it returns; the
  // log is Ended after `work`.
  template <class Work>
  std::shared_ptr<RunLog> OnThread(Work work);

  ProgramSession& session_;
  std::shared_ptr<DeliveredWorkbooks> delivered_;  // shared with the work begun
};
