// The changes command: the change report of a stored run (the newest ended one unless
// named) against an earlier one (its previous comparable run unless named with --since),
// as tab-separated lines on standard output, as a CSV file of the change rows, or as the
// run's workbook: its records on the first sheet and the sheet «Изменения».
#include <iostream>
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "cli/delivered_workbook.h"
#include "cli/folder_store.h"
#include "cli/output_file.h"
#include "scraper/csv_change_table.h"
#include "scraper/results_delivery.h"
#include "scraper/new_file.h"
#include "text/system_error_text.h"

namespace {

// A field of a tab-separated line: backslash, tab, LF and CR as \\, \t, \n and \r.
std::string TabField(std::string_view text) {
  std::string field;
  for (const char c : text) {
    switch (c) {
      case '\\':
        field += "\\\\";
        break;
      case '\t':
        field += "\\t";
        break;
      case '\n':
        field += "\\n";
        break;
      case '\r':
        field += "\\r";
        break;
      default:
        field += c;
    }
  }
  return field;
}

template <class Cells>
void PrintLine(const Cells& cells) {
  bool first = true;
  for (const std::string_view cell : cells) {
    if (!first) std::cout << '\t';
    std::cout << TabField(cell);
    first = false;
  }
  std::cout << '\n';
}

void PrintReport(const ChangeReport& report) {
  PrintLine(kChangeHeaders);
  for (const ChangeRow& row : report.rows) PrintLine(ChangeCells(row));
  std::cout.flush();
}

// The newest ended run (by its end); none when no run has ended.
std::optional<std::int64_t> NewestEndedRun(const std::vector<RunSummary>& runs) {
  const RunSummary* newest = nullptr;
  for (const RunSummary& run : runs) {
    if (!run.endedAt) continue;
    if (!newest || *run.endedAt > *newest->endedAt ||
        (*run.endedAt == *newest->endedAt && run.id > newest->id))
      newest = &run;
  }
  if (!newest) return std::nullopt;
  return newest->id;
}

const RunSummary* Find(const std::vector<RunSummary>& runs, std::int64_t id) {
  for (const RunSummary& run : runs)
    if (run.id == id) return &run;
  return nullptr;
}

struct Pair {
  const RunSummary* earlier = nullptr;
  const RunSummary* later = nullptr;
};

// The two runs to compare, or none after saying why.
std::optional<Pair> ChooseRuns(const CliRequest& request, const CliContext& context,
                               ResultsStore& store, const std::vector<RunSummary>& runs) {
  std::int64_t later = request.runId;
  if (later == 0) {
    const std::optional<std::int64_t> newest = NewestEndedRun(runs);
    if (!newest) {
      context.output.Note("Нет завершённых выгрузок");
      return std::nullopt;
    }
    later = *newest;
  }
  std::int64_t earlier = request.sinceRunId;
  if (earlier == 0 && Find(runs, later)) {
    const StoreResult<std::optional<std::int64_t>> previous = store.PreviousComparableRun(later);
    if (!previous) {
      context.output.Note("Не удалось прочитать выгрузки: " + previous.reason());
      return std::nullopt;
    }
    if (!*previous) {
      context.output.Note("Выгрузку " + std::to_string(later) +
                          " не с чем сравнить: нет более ранней завершённой выгрузки тех же "
                          "рубрик (тестовые выгрузки сравниваются только с тестовыми)");
      return std::nullopt;
    }
    earlier = **previous;
  }
  for (const std::int64_t id : {later, earlier}) {
    if (!Find(runs, id)) {
      context.output.Note("Нет выгрузки " + std::to_string(id));
      return std::nullopt;
    }
  }
  return Pair{Find(runs, earlier), Find(runs, later)};
}

std::string Summary(const Pair& runs, const ChangeCounts& counts) {
  return "Выгрузка " + std::to_string(runs.later->id) + " по сравнению с выгрузкой " +
         std::to_string(runs.earlier->id) + " от " + LocalTime(runs.earlier->startedAt) +
         ": новых " + std::to_string(counts.newProducers) + ", пропало " +
         std::to_string(counts.goneProducers) + ", изменилось " +
         std::to_string(counts.changedProducers);
}

// The change rows as a new CSV file; what went wrong, or nothing.
std::optional<std::string> WriteCsv(const OutputFile& output, const ChangeReport& report) {
  NewFile file(output.path, NewFile::Access::OwnerOnly);
  int error = file.error();
  if (error == 0) error = file.Write(CsvChangeTable(report));
  if (error == 0) error = file.Close();
  if (error == 0) return std::nullopt;
  if (file.error() == 0) file.Remove();
  return SystemErrorText(error);
}

// The later run's workbook with the sheet «Изменения»; false when it could not be written
// (the console has been told why).
bool WriteWorkbook(const OutputFile& output, const CliContext& context, ResultsStore& store,
                   std::int64_t runId, const ChangeReport& report) {
  const StoreResult<std::vector<ProducerRecord>> records = store.RunRecords(runId);
  if (!records) {
    context.output.Note("Нет выгрузки " + std::to_string(runId) + ": " + records.reason());
    return false;
  }
  const std::filesystem::path written = WriteRecordsWorkbook(
      *records, [&output](WorkbookLog log) { return OutputWorkbook(output, std::move(log)); },
      ResultsUse::Named, [&context](const std::string& text) { context.output.Note(text); },
      &report);
  return written == output.path;
}

}  // namespace

int ChangesCommand(const CliRequest& request, const CliContext& context) {
  std::optional<OutputFile> output;
  if (!request.output.empty() && !(output = CheckedOutputFile(request.output, context)))
    return kExitBadSetUp;
  const FolderStore opened = OpenFolderStore(context);
  if (!opened.store) return kExitBadSetUp;
  ResultsStore& store = *opened.store;
  const StoreResult<std::vector<RunSummary>> runs = store.ListRuns();
  if (!runs) {
    context.output.Note("Не удалось прочитать выгрузки: " + runs.reason());
    return kExitBadSetUp;
  }
  const std::optional<Pair> pair = ChooseRuns(request, context, store, *runs);
  if (!pair) return kExitBadSetUp;
  const StoreResult<ChangeReport> report = store.CompareRuns(pair->earlier->id, pair->later->id);
  if (!report) {
    context.output.Note("Не удалось сравнить выгрузки: " + report.reason());
    return kExitBadSetUp;
  }

  if (!output) {
    PrintReport(*report);
    context.output.Note(Summary(*pair, report->counts));
    return kExitAllLoaded;
  }
  if (output->format == ResultsFormat::Csv) {
    if (const std::optional<std::string> failure = WriteCsv(*output, *report)) {
      context.output.Note("Не удалось записать файл «" + output->path.string() + "»: " + *failure);
      return kExitPagesLost;
    }
  } else if (!WriteWorkbook(*output, context, store, pair->later->id, *report)) {
    return kExitPagesLost;
  }
  std::cout << Summary(*pair, report->counts) << ", файл: " << output->path.string() << '\n';
  std::cout.flush();
  return kExitAllLoaded;
}
