// The commands on the results store: runs lists the stored runs, export writes one run's
// records into a results file, forget deletes a run from the store.
#include <iostream>
#include <memory>

#include "app/run_history.h"
#include "cli/cli_commands.h"
#include "cli/delivered_workbook.h"
#include "cli/folder_store.h"
#include "cli/output_file.h"
#include "scraper/results_delivery.h"
#include "store/results_store.h"

namespace {

// Whether the store holds run `id`; a run it does not hold is said once, with where the
// stored ones are listed.
bool Stored(ResultsStore& store, std::int64_t id, const CliContext& context) {
  // The whole list is read and searched by number. A list that cannot be read also gives false,
  // with its own note, so a caller needs only to return its exit status.
  const StoreResult<std::vector<RunSummary>> runs = store.ListRuns();
  if (!runs) {
    context.output.Note("Не удалось прочитать выгрузки: " + runs.reason());
    return false;
  }
  for (const RunSummary& run : *runs)
    if (run.id == id) return true;
  context.output.Note("Нет выгрузки " + std::to_string(id) + " в «" +
                      StoreFile(context.folders()).string() +
                      "»; сохранённые выгрузки показывает команда runs");
  return false;
}

// Six tab-separated columns, in the order in which RunsCommand writes each row's fields; a change
// to one must be made in both.
constexpr const char* kRunsHeader = "номер\tначало\tконец\tкак закончилась\tзаписей\tкарточек\n";

}  // namespace

int RunsCommand(const CliContext& context) {
  const FolderStore opened = OpenFolderStore(context);
  // Without an open store, `there` decides: a store that exists but did not open is a failure,
  // while an absent one is an empty history and succeeds with nothing printed, not even the
  // header.
  if (!opened.store) return opened.there ? kExitBadSetUp : kExitAllLoaded;  // none stored yet
  const StoreResult<std::vector<RunSummary>> runs = opened.store->ListRuns();
  if (!runs) {
    context.output.Note("Не удалось прочитать выгрузки: " + runs.reason());
    return kExitBadSetUp;
  }
  // Printed only once the list has been read, so a failed read leaves standard output empty; a
  // store with no runs gives the header alone.
  std::cout << kRunsHeader;
  for (const RunSummary& run : *runs) {
    // A dash marks a value the run does not have, so a card count of 0 prints as 0 and stays
    // distinct from an absent one.
    std::cout << run.id << '\t' << LocalTime(run.startedAt) << '\t'
              << (run.endedAt ? LocalTime(*run.endedAt) : "-") << '\t' << StateText(HistoryStateOf(run.how))
              << '\t' << run.records << '\t' << (run.cards ? std::to_string(*run.cards) : "-")
              << '\n';
  }
  std::cout.flush();
  return kExitAllLoaded;
}

int ExportCommand(const CliRequest& request, const CliContext& context) {
  // The output file is checked before the store is opened, so an unusable path ends the command
  // without reading any run.
  const std::optional<OutputFile> output = CheckedOutputFile(request.output, context);
  if (!output) return kExitBadSetUp;
  const FolderStore opened = OpenFolderStore(context);
  if (!opened.store) return kExitBadSetUp;
  const std::string run = std::to_string(request.runId);
  // Asked before the records are read, so that an unknown number ends here, while a stored run
  // with no records still goes on to be written.
  if (!Stored(*opened.store, request.runId, context)) return kExitBadSetUp;
  const StoreResult<std::vector<ProducerRecord>> records = opened.store->RunRecords(request.runId);
  if (!records) {
    context.output.Note("Не удалось прочитать выгрузку " + run + ": " + records.reason());
    return kExitBadSetUp;
  }

  // Both lambdas refer to this function's own variables and parameters, so they must not be called
  // after it returns.
  const std::filesystem::path written = WriteRecordsWorkbook(
      *records, [&output](WorkbookLog log) { return OutputWorkbook(*output, std::move(log)); },
      ResultsUse::Named, [&context](const std::string& text) { context.output.Note(text); });
  // Success means the named path itself: records written to any other path count as undelivered,
  // and the line with the count is not printed.
  if (written != output->path) return kExitPagesLost;  // the log function has said why
  std::cout << "Записей: " << records->size() << ", файл: " << written.string() << '\n';
  std::cout.flush();
  return kExitAllLoaded;
}

int ForgetCommand(const CliRequest& request, const CliContext& context) {
  const FolderStore opened = OpenFolderStore(context);
  // Unlike in RunsCommand, an absent store is a failure here, since there is no run to delete.
  if (!opened.store) return kExitBadSetUp;
  const std::string run = std::to_string(request.runId);
  const StoreResult<bool> forgotten = opened.store->ForgetRun(request.runId);
  if (!forgotten) {
    context.output.Note("Выгрузка " + run + " не удалена: " + forgotten.reason());
    return kExitBadSetUp;
  }
  std::cout << "Выгрузка " << run << " удалена\n";
  std::cout.flush();
  return kExitAllLoaded;
}
