// The run command: every check before the first page (the program's place, the category
// file, the items, the output file, the pass phrase file, the certificate and the key),
// then the run on the console, and its exit status.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/category_selection.h"
#include "app/key_unlock.h"
#include "app/keyring.h"
#include "app/messages.h"
#include "app/passphrase_file.h"
#include "app/program_run_setup.h"
#include "cli/cli_commands.h"
#include "cli/console_run.h"
#include "cli/delivered_workbook.h"
#include "cli/item_selection.h"
#include "cli/output_file.h"
#include "cli/passphrase_file_prompt.h"
#include "scraper/results_folder.h"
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

int ExitStatusOf(const ConsoleRunEnd& end) {
  if (end.how != ConsoleRunEnd::How::Ended) return kExitSignalled;
  const RunOutcome& outcome = end.outcome;
  if (outcome.phaseFailed || outcome.failedListingPages > 0 || outcome.failedCards > 0)
    return kExitPagesLost;
  return kExitAllLoaded;
}

}  // namespace

int RunCommand(const CliRequest& request, const CliContext& context) {
  ConsoleOutput& output = context.output;
  if (!PlaceAccepted(context)) return kExitBadSetUp;
  const std::optional<std::vector<CategoryEntry>> entries = ReadCategories(context);
  if (!entries) return kExitBadSetUp;
  const auto selection = SelectItems(*entries, request.items);
  if (const auto* error = std::get_if<std::string>(&selection)) {
    output.Note(*error);
    return kExitBadSetUp;
  }
  const auto chosen = ChooseOutputFile(request.output, std::chrono::system_clock::now());
  if (const auto* error = std::get_if<std::string>(&chosen)) {
    output.Note(*error);
    return kExitBadSetUp;
  }
  const OutputFile outputFile = std::get<OutputFile>(chosen);

  const Settings& settings = context.settings;
  RunSetup setup =
      ProgramRunSetup(settings.baseUrl, settings.keyPassphrase, settings.caFile, context.folders);
  setup.fetch.timings = context.timings.fetch;
  setup.timings = context.timings.run;
  std::optional<SharedSecret> passphrase = UnlockKey(request, context, setup.fetch);
  if (!passphrase) return kExitBadSetUp;
  setup.fetch.keyPassphrase = std::move(*passphrase);
  setup.workbook = [outputFile](WorkbookLog log) {
    return OutputWorkbook(outputFile, std::move(log));
  };

  RemoveAbandonedResultsFolders();  // what killed instances left in the temp folder
  RunInputs inputs{SelectedListingUrls(*entries, std::get<std::vector<bool>>(selection)),
                   request.testExport};
  const ConsoleRunEnd end =
      RunOnConsole(std::move(setup), std::move(inputs),
                   {context.folders.dataFolder, context.timings.resumeInterval}, output);
  if (end.how == ConsoleRunEnd::How::Quit) {
    output.Note("Выгрузка прервана вторым сигналом, лог не записан");
  } else if (std::error_code error; !std::filesystem::exists(outputFile.path, error)) {
    output.Note("Файл с результатами «" + outputFile.path.string() + "» не записан");
  }
  return ExitStatusOf(end);
}
