// The run and resume commands: every check before the first page (the program's place,
// the category file and the items or the interrupted run, the output file, the results
// store for --new-only, the pass phrase file, the certificate and the key), then the run
// on the console, and its exit status.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/category_selection.h"
#include "app/interrupted_run.h"
#include "app/key_unlock.h"
#include "app/keyring.h"
#include "app/messages.h"
#include "app/passphrase_file.h"
#include "app/program_journal.h"
#include "app/program_run_setup.h"
#include "cli/cli_commands.h"
#include "cli/console_run.h"
#include "cli/delivered_workbook.h"
#include "cli/item_selection.h"
#include "cli/new_only_workbook.h"
#include "cli/output_file.h"
#include "cli/passphrase_file_prompt.h"
#include "scraper/results_folder.h"
#include "store/results_store.h"
#include "text/log_text.h"

namespace {

// A log literal (": ...") as a sentence of its own.
std::string Sentence(std::string_view literal) {
  if (literal.starts_with(": ")) literal.remove_prefix(2);
  return std::string(literal);
}

// The pass phrase that opens the client key (none for a key that is not encrypted), or
// nothing when the run may not start; the reason is told then.
std::optional<SharedSecret> UnlockKey(const CliRequest& request, const CliContext& context,
                                      const FetchConfig& files) {
  std::optional<PassphraseFilePrompt> prompt;
  if (!request.passphraseFile.empty()) {
    PassphraseFileReading reading = ReadPassphraseFile(request.passphraseFile);
    if (!reading.read) {
      context.output.Note(reading.error);
      return std::nullopt;
    }
    prompt.emplace(std::move(reading.passphrase));
  }
  KeyUnlock unlock(files, OpenDesktopKeyring());
  KeyUnlocking unlocking = unlock.Unlock(prompt ? &*prompt : nullptr);
  if (unlocking.ready) return std::move(unlocking.passphrase);
  if (prompt && prompt->Refused()) {
    context.output.Note(Sentence(messages::kNoRunPassphraseWrong) +
                        OneLine(KeyringKeyName(files.keyFile).string()) + " (--passphrase-file)");
  } else {
    context.output.Note(Sentence(unlocking.refusal));
    if (unlocking.refusal.starts_with(messages::kNoRunPassphraseMissing))
      context.output.Note(
          "Пароль задают переменной окружения PRODUCER_SCRAPER_KEY_PASSPHRASE или файлом "
          "--passphrase-file, доступным только владельцу");
  }
  return std::nullopt;
}

// The results store's answer whether a card is new, for --new-only; none, and why, when
// the store cannot be opened.
std::optional<NoveltyQuestion> StoreNovelty(const CliContext& context) {
  const std::filesystem::path file = StoreFile(context.folders);
  StoreResult<std::unique_ptr<ResultsStore>> opened = ResultsStore::Open(file);
  if (!opened) {
    context.output.Note("--new-only: не удалось открыть «" + file.string() +
                        "»: " + opened.reason());
    return std::nullopt;
  }
  std::shared_ptr<ResultsStore> store = std::move(*opened);
  return [store](const std::string& cardUrl) -> Novelty {
    const StoreResult<std::vector<std::string>> unrecorded = store->UnrecordedCardUrls({cardUrl});
    if (!unrecorded) return {true, unrecorded.reason()};
    return {!unrecorded->empty(), std::nullopt};
  };
}

int ExitStatusOf(const ConsoleRunEnd& end) {
  if (end.how != ConsoleRunEnd::How::Ended) return kExitSignalled;
  const RunOutcome& outcome = end.outcome;
  if (outcome.phaseFailed || outcome.failedListingPages > 0 || outcome.failedCards > 0)
    return kExitPagesLost;
  return kExitAllLoaded;
}

// The program's run set-up with the command's timings and the program's journal.
RunSetup CommandRunSetup(const CliContext& context) {
  const Settings& settings = context.settings;
  RunSetup setup =
      ProgramRunSetup(settings.baseUrl, settings.keyPassphrase, settings.caFile, context.folders);
  setup.fetch.timings = context.timings.fetch;
  setup.timings = context.timings.run;
  setup.journal = std::make_shared<ProgramJournal>(context.folders.dataFolder);
  return setup;
}

// What run and resume share once they know what to run: the results store's question for
// --new-only, the key, the workbook of the output file, the run on the console, its status.
int RunToItsEnd(const CliRequest& request, const CliContext& context, RunSetup setup,
                RunInputs inputs, const OutputFile& outputFile) {
  ConsoleOutput& output = context.output;
  std::optional<NoveltyQuestion> novelty;
  if (request.newOnly && !(novelty = StoreNovelty(context))) return kExitBadSetUp;
  std::optional<SharedSecret> passphrase = UnlockKey(request, context, setup.fetch);
  if (!passphrase) return kExitBadSetUp;
  setup.fetch.keyPassphrase = std::move(*passphrase);
  setup.reuseConnections = request.reuseConnections;
  setup.workbook = [outputFile, novelty](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
    std::unique_ptr<ResultsWorkbook> book = OutputWorkbook(outputFile, log);
    if (!novelty) return book;
    return std::make_unique<NewOnlyWorkbook>(std::move(book), *novelty, std::move(log));
  };

  RemoveAbandonedResultsFolders();  // what killed instances left in the temp folder
  const ConsoleRunEnd end =
      RunOnConsole(std::move(setup), std::move(inputs),
                   {context.folders.dataFolder, context.timings.resumeInterval}, output);
  if (end.how == ConsoleRunEnd::How::Quit) {
    output.Note(
        "Выгрузка прервана вторым сигналом, лог не записан; её можно продолжить "
        "командой resume");
  } else if (std::error_code error; !std::filesystem::exists(outputFile.path, error)) {
    output.Note("Файл с результатами «" + outputFile.path.string() + "» не записан");
  }
  return ExitStatusOf(end);
}

std::optional<OutputFile> CheckedOutputFile(const CliRequest& request, const CliContext& context) {
  auto chosen = ChooseOutputFile(request.output, std::chrono::system_clock::now());
  if (const auto* error = std::get_if<std::string>(&chosen)) {
    context.output.Note(*error);
    return std::nullopt;
  }
  return std::get<OutputFile>(chosen);
}

}  // namespace

int RunCommand(const CliRequest& request, const CliContext& context) {
  if (!PlaceAccepted(context)) return kExitBadSetUp;
  const std::optional<std::vector<CategoryEntry>> entries = ReadCategories(context);
  if (!entries) return kExitBadSetUp;
  const auto selection = SelectItems(*entries, request.items);
  if (const auto* error = std::get_if<std::string>(&selection)) {
    context.output.Note(*error);
    return kExitBadSetUp;
  }
  const std::optional<OutputFile> outputFile = CheckedOutputFile(request, context);
  if (!outputFile) return kExitBadSetUp;
  RunInputs inputs{SelectedListingUrls(*entries, std::get<std::vector<bool>>(selection)),
                   request.testExport};
  return RunToItsEnd(request, context, CommandRunSetup(context), std::move(inputs), *outputFile);
}

int ResumeCommand(const CliRequest& request, const CliContext& context) {
  if (!PlaceAccepted(context)) return kExitBadSetUp;
  const std::optional<OutputFile> outputFile = CheckedOutputFile(request, context);
  if (!outputFile) return kExitBadSetUp;
  RunSetup setup = CommandRunSetup(context);
  std::optional<InterruptedRun> claimed = setup.journal->ClaimInterruptedRun();
  if (!claimed) {
    context.output.Note("Нет прерванной выгрузки, которую можно продолжить, в «" +
                        StoreFile(context.folders).string() + "»");
    return kExitBadSetUp;
  }
  const std::string question = InterruptedRunQuestion(*claimed);
  context.output.Note(question.substr(0, question.find('\n')));
  setup.continued = std::make_shared<const InterruptedRun>(std::move(*claimed));
  return RunToItsEnd(request, context, std::move(setup), {}, *outputFile);
}
