/*
 * Carries out the user's choices on a stored run. Open, SaveAs, Forget and LogLines pass their
 * work to OnThread, which returns a log at once while a session thread fills it; Rows and Claim
 * use the store on the calling thread and return failures as values. Open and SaveAs both read the
 * run with ReadContent and write a workbook from it, and Open notes its file in DeliveredWorkbooks
 * so that a later Open can skip both steps. The work holds copies and a share of delivered_, not
 * the StoredRuns object itself.
 */
#include "app/stored_runs.h"

#include <exception>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "app/saved_file.h"
#include "base/thread_safety.h"
#include "scraper/csv_results_workbook.h"
#include "scraper/results_delivery.h"
#include "scraper/run_ending.h"
#include "scraper/xlsx_results_workbook.h"
#include "text/case_fold.h"

namespace {

constexpr char kNoStore[] = "хранилище выгрузок не открыто";

// What the workbook of a stored run holds.
struct RunContent {
  std::vector<ProducerRecord> records;
  std::optional<ChangeReport> changes;

  // Null when there is no report; otherwise it points into this object, which must stay in place
  // while the workbook is written.
  const ChangeReport* Changes() const { return changes ? &*changes : nullptr; }
};

// The run's records, and its change report when its end kept one against a run still
// stored (one that cannot be made leaves the records alone).
StoreResult<RunContent> ReadContent(ResultsStore& store, const HistoryRow& run) {
  StoreResult<std::vector<ProducerRecord>> records = store.RunRecords(run.id);
  if (!records) return StoreResult<RunContent>::Failure(records.reason());
  RunContent content{std::move(*records), std::nullopt};
  // A run can have kept changes without a run to compare against, so both are tested. The compared
  // run goes first in CompareRuns, this one second.
  if (run.changes && run.changes->comparedRun) {
    StoreResult<ChangeReport> report = store.CompareRuns(*run.changes->comparedRun, run.id);
    if (report) content.changes = std::move(*report);
  }
  return content;
}

// The returned function refers to the log without owning it, so it must not outlive the work that
// OnThread runs, whose thread holds the log.
WorkbookLog ToLog(RunLog& log) {
  return [&log](const std::string& text) { log.Add(text); };
}

// The writers of the command line's export, by the file's extension.
WorkbookFactory WriterFor(const std::filesystem::path& file) {
  // Decided once and captured by value, so the factory does not depend on `file` afterwards.
  // "list.CSV" gets the CSV writer; a name without an extension gets the xlsx one.
  const bool csv = FoldCase(file.extension().string()) == ".csv";
  return [csv](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
    if (csv) return std::make_unique<CsvResultsWorkbook>(std::move(log));
    return std::make_unique<XlsxResultsWorkbook>(std::move(log));
  };
}

}  // namespace

// The workbooks Open wrote, by run, with what they were when written; any thread.
class DeliveredWorkbooks {
 public:
  // The run's workbook when it is still there as it was written.
  std::optional<std::filesystem::path> Unchanged(std::int64_t run) EXCLUDES(mutex_) {
    // The entry is copied out under the lock and compared with the disk after it is released, so a
    // slow file system does not hold up other threads.
    std::optional<Delivered> delivered;
    {
      MutexLock lock(mutex_);
      const auto found = files_.find(run);
      if (found != files_.end()) delivered = found->second;
    }
    if (!delivered || Look(delivered->file) != *delivered) return std::nullopt;
    return delivered->file;
  }

  // Looks at the file before taking the lock, for the same reason as Unchanged. A newer workbook
  // of the run replaces the earlier entry.
  void Keep(std::int64_t run, const std::filesystem::path& file) EXCLUDES(mutex_) {
    const Delivered delivered = Look(file);
    MutexLock lock(mutex_);
    files_[run] = delivered;
  }

 private:
  struct Delivered {
    std::filesystem::path file;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    // Compares path, size and time together: a file grown from 2000 to 2100 bytes differs by size,
    // and an edit that keeps the size still shows in the time.
    bool operator==(const Delivered&) const = default;
  };

  static Delivered Look(const std::filesystem::path& file) {
    // The error_code overloads report a vanished file as a value instead of throwing.
    std::error_code error;
    Delivered seen{file, std::filesystem::file_size(file, error), {}};
    if (error) return {};
    seen.written = std::filesystem::last_write_time(file, error);
    if (error) return {};
    return seen;
  }

  // Two Opens may run at once on different session threads, and both reach the map.
  Mutex mutex_;
  std::map<std::int64_t, Delivered> files_ GUARDED_BY(mutex_);
};

StoredRuns::StoredRuns(ProgramSession& session)
    : session_(session), delivered_(std::make_shared<DeliveredWorkbooks>()) {}

StoredRuns::~StoredRuns() = default;

StoreResult<std::vector<HistoryRow>> StoredRuns::Rows(const std::vector<CategoryEntry>& categories) {
  ResultsStore* store = session_.Store();
  if (store == nullptr) return StoreResult<std::vector<HistoryRow>>::Failure(kNoStore);
  const StoreResult<std::vector<RunSummary>> runs = store->ListRuns();
  if (!runs) return StoreResult<std::vector<HistoryRow>>::Failure(runs.reason());
  return HistoryRows(*runs, categories, session_.RunTemplate().baseUrl);
}

// `work` is called through a const closure, so it cannot be a mutable lambda. It may block and may
// throw a std::exception, which becomes a line of the log.
template <class Work>
std::shared_ptr<RunLog> StoredRuns::OnThread(Work work) {
  auto log = std::make_shared<RunLog>(session_.RunTemplate().clock);
  // Fetched here, on the caller's thread, so that the new thread does not touch session_. A null
  // store is reported in the log, as the other failures are.
  ResultsStore* store = session_.Store();
  session_.StartThread([store, log, work = std::move(work)] {
    try {
      if (store != nullptr) {
        work(*store, *log);
      } else {
        log->Add(std::string("Ошибка: ") + kNoStore);
      }
    } catch (const std::exception& error) {
      // Building the message allocates and can itself fail; the inner try lets the log still reach
      // Ended.
      try {
        log->Add(std::string("Ошибка: ") + error.what());
      } catch (...) {
        // out of memory: nothing more can be told
      }
    }
    // Comes last, after success, a missing store and a caught exception alike, so that a watcher
    // seeing Ended has all the lines.
    log->SetState(RunState::Ended);
  });
  return log;
}

std::shared_ptr<RunLog> StoredRuns::Open(const HistoryRow& run, std::stop_token abandon) {
  const RunSetup& runs = session_.RunTemplate();
  // The row, the factory and the opener are copied, because the caller's row may be gone when the
  // thread runs. `abandon` is handed to ShowResultsFile alone.
  return OnThread([run, abandon, delivered = delivered_, make = runs.workbook,
                   open = runs.openResults](ResultsStore& store, RunLog& log) {
    // An unchanged workbook is shown without reading the store.
    if (const std::optional<std::filesystem::path> file = delivered->Unchanged(run.id)) {
      ShowResultsFile(log, *file, open, abandon);
      return;
    }
    const StoreResult<RunContent> content = ReadContent(store, run);
    if (!content) {
      log.Add("Ошибка: " + content.reason());
      return;
    }
    if (content->records.empty()) {
      log.Add("В выгрузке нет записей");
      return;
    }
    const std::filesystem::path file =
        WriteRecordsWorkbook(content->records, make, ResultsUse::Shown, ToLog(log), content->Changes());
    // An empty path means that no workbook was written, so there is nothing to keep or show.
    if (file.empty()) return;
    // Kept before it is shown: once the user's program has the file it may change it, and the
    // change would then pass for the state as written.
    delivered->Keep(run.id, file);
    ShowResultsFile(log, file, open, abandon);
  });
}

std::shared_ptr<RunLog> StoredRuns::SaveAs(const HistoryRow& run, std::filesystem::path file) {
  return OnThread([run, file = std::move(file)](ResultsStore& store, RunLog& log) {
    const StoreResult<RunContent> content = ReadContent(store, run);
    if (!content) {
      log.Add("Ошибка: " + content.reason());
      return;
    }
    const std::filesystem::path written = WriteRecordsWorkbook(
        content->records, WriterFor(file), ResultsUse::Named, ToLog(log), content->Changes());
    if (written.empty()) return;  // the log says why
    // The workbook is first written elsewhere and then put at the user's name; on failure the
    // message gives the place where it remains. This file is not kept in delivered_, so Open does
    // not reuse it.
    if (const std::optional<std::string> failure = PutFileInPlace(written, file)) {
      log.Add("Не удалось сохранить файл «" + file.string() + "»: " + *failure + "; он остался в «" +
              written.string() + "»");
      return;
    }
    // Set after the file is in place, so that the log does not point to a name it never reached.
    log.SetResultsFile(file);
    log.Add("Файл сохранён: " + file.string());
  });
}

std::shared_ptr<RunLog> StoredRuns::Forget(const HistoryRow& run) {
  return OnThread([id = run.id](ResultsStore& store, RunLog& log) {
    const StoreResult<bool> forgotten = store.ForgetRun(id);
    log.Add(forgotten ? std::string("Выгрузка удалена")
                      : "Выгрузка не удалена: " + forgotten.reason());
  });
}

std::shared_ptr<RunLog> StoredRuns::LogLines(const HistoryRow& run) {
  return OnThread([id = run.id](ResultsStore& store, RunLog& log) {
    const StoreResult<std::vector<std::string>> lines = store.RunLogLines(id);
    if (!lines) {
      log.Add("Ошибка: " + lines.reason());
      return;
    }
    log.AddEarlier(*lines);
  });
}

StoreResult<std::shared_ptr<const InterruptedRun>> StoredRuns::Claim(const HistoryRow& run) {
  using Claimed = StoreResult<std::shared_ptr<const InterruptedRun>>;
  ResultsStore* store = session_.Store();
  if (store == nullptr) return Claimed::Failure(kNoStore);
  // The claim comes before the content: a run that cannot be claimed is not read. The outline
  // serves here just to tell success from failure.
  const StoreResult<ClaimedRunOutline> outline = store->ClaimRun(run.id);
  if (!outline) return Claimed::Failure(outline.reason());
  return session_.ClaimedRunContent(run.id);
}
