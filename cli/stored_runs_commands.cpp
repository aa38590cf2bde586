// The commands on the results store: runs lists the stored runs, export writes one run's
// records into a results file.
#include <ctime>
#include <iostream>
#include <memory>
#include <variant>

#include "cli/cli_commands.h"
#include "cli/delivered_workbook.h"
#include "cli/output_file.h"
#include "scraper/results_delivery.h"
#include "store/results_store.h"

namespace {

std::string LocalTime(JournalTime moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string HowItEnded(const std::optional<RunEnd>& how) {
  if (!how) return "прервана";
  switch (*how) {
    case RunEnd::Done:
      return "завершена";
    case RunEnd::Stopped:
      return "остановлена";
    case RunEnd::Failed:
      return "ошибка";
    case RunEnd::Dismissed:
      return "не продолжена";
  }
  return "?";
}

struct OpenedStore {
  bool there = false;                   // a store file is there
  std::unique_ptr<ResultsStore> store;  // none when there is none or it cannot be opened
};

// The store of the folder; why it cannot be opened is told. A store is never made here:
// looking at the runs changes nothing.
OpenedStore OpenStore(const CliContext& context) {
  const std::filesystem::path file = StoreFile(context.folders());
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    context.output.Note("Сохранённых выгрузок нет: нет файла «" + file.string() + "»");
    return {};
  }
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (!store) {
    context.output.Note("Не удалось открыть «" + file.string() + "»: " + store.reason());
    return {true, nullptr};
  }
  return {true, std::move(*store)};
}

// Whether the store holds run `id`; a run it does not hold is said once, with where the
// stored ones are listed.
bool Stored(ResultsStore& store, std::int64_t id, const CliContext& context) {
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

constexpr const char* kRunsHeader = "номер\tначало\tконец\tкак закончилась\tзаписей\tкарточек\n";

}  // namespace

int RunsCommand(const CliContext& context) {
  const OpenedStore opened = OpenStore(context);
  if (!opened.store) return opened.there ? kExitBadSetUp : kExitAllLoaded;  // none stored yet
  const StoreResult<std::vector<RunSummary>> runs = opened.store->ListRuns();
  if (!runs) {
    context.output.Note("Не удалось прочитать выгрузки: " + runs.reason());
    return kExitBadSetUp;
  }
  std::cout << kRunsHeader;
  for (const RunSummary& run : *runs) {
    std::cout << run.id << '\t' << LocalTime(run.startedAt) << '\t'
              << (run.endedAt ? LocalTime(*run.endedAt) : "-") << '\t' << HowItEnded(run.how)
              << '\t' << run.records << '\t' << (run.cards ? std::to_string(*run.cards) : "-")
              << '\n';
  }
  std::cout.flush();
  return kExitAllLoaded;
}

int ExportCommand(const CliRequest& request, const CliContext& context) {
  const auto chosen = ChooseOutputFile(request.output, std::chrono::system_clock::now());
  if (const auto* error = std::get_if<std::string>(&chosen)) {
    context.output.Note(*error);
    return kExitBadSetUp;
  }
  const OutputFile output = std::get<OutputFile>(chosen);
  const OpenedStore opened = OpenStore(context);
  if (!opened.store) return kExitBadSetUp;
  const std::string run = std::to_string(request.runId);
  if (!Stored(*opened.store, request.runId, context)) return kExitBadSetUp;
  const StoreResult<std::vector<ProducerRecord>> records = opened.store->RunRecords(request.runId);
  if (!records) {
    context.output.Note("Не удалось прочитать выгрузку " + run + ": " + records.reason());
    return kExitBadSetUp;
  }

  const std::filesystem::path written = WriteRecordsWorkbook(
      *records, [&output](WorkbookLog log) { return OutputWorkbook(output, std::move(log)); },
      ResultsUse::Named, [&context](const std::string& text) { context.output.Note(text); });
  if (written != output.path) return kExitPagesLost;  // the log function has said why
  std::cout << "Записей: " << records->size() << ", файл: " << written.string() << '\n';
  std::cout.flush();
  return kExitAllLoaded;
}
