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
#include "app/messages.h"
#include "app/passphrase_file.h"
#include "cli/cli_commands.h"
#include "cli/console_run.h"
#include "cli/delivered_workbook.h"
#include "cli/item_selection.h"
#include "cli/new_only_workbook.h"
#include "cli/output_file.h"
#include "cli/passphrase_file_prompt.h"
#include "store/results_store.h"
#include "text/log_text.h"

namespace {

// A log literal (": ...") as a sentence of its own.
std::string Sentence(std::string_view literal) {
  if (literal.starts_with(": ")) literal.remove_prefix(2);
  return std::string(literal);
}

// The pass phrase file's prompt, when one is named; false when it cannot be read (the
// reason is told then).
bool ReadPrompt(const CliRequest& request, const CliContext& context,
                std::optional<PassphraseFilePrompt>& prompt) {
  if (request.passphraseFile.empty()) return true;
  PassphraseFileReading reading = ReadPassphraseFile(request.passphraseFile);
  if (!reading.read) {
    context.output.Note(reading.error);
    return false;
  }
  prompt.emplace(std::move(reading.passphrase));
  return true;
}

// Why the key did not open, and how the command line gives a pass phrase.
void TellRefusal(const std::string& refusal, const std::optional<PassphraseFilePrompt>& prompt,
                 const CliContext& context) {
  if (prompt && prompt->Refused()) {
    const std::filesystem::path& keyFile = context.session.RunTemplate().fetch.keyFile;
    context.output.Note(Sentence(messages::kNoRunPassphraseWrong) +
                        OneLine(KeyringKeyName(keyFile).string()) + " (--passphrase-file)");
    return;
  }
  context.output.Note(Sentence(refusal));
  if (refusal.starts_with(messages::kNoRunPassphraseMissing))
    context.output.Note(
        "Пароль задают переменной окружения PRODUCER_SCRAPER_KEY_PASSPHRASE или файлом "
        "--passphrase-file, доступным только владельцу");
}

// The results store's answer whether a card is new, for --new-only; none, and why, when
// the store cannot be opened.
std::optional<NoveltyQuestion> StoreNovelty(const CliContext& context) {
  const std::filesystem::path file = StoreFile(context.folders());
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

// `undelivered`: rows did not reach their file.
int ExitStatusOf(const ConsoleRunEnd& end, bool strict, bool undelivered) {
  if (end.how == ConsoleRunEnd::How::Refused) return kExitBadSetUp;
  if (end.how != ConsoleRunEnd::How::Ended) return kExitSignalled;
  const RunOutcome& outcome = end.outcome;
  if (strict && (outcome.cardsDoNotParse || outcome.coverageFalls > 0)) return kExitSiteChanged;
  if (undelivered || outcome.phaseFailed || outcome.failedListingPages > 0 ||
      outcome.failedCards > 0)
    return kExitPagesLost;
  return kExitAllLoaded;
}

// What run and resume share once they know what to run: the results store's question for
// --new-only, the pass phrase file, the workbook of the output file, the run on the
// console, its status.
int RunToItsEnd(const CliRequest& request, const CliContext& context, RunRequest run,
                const OutputFile& outputFile) {
  ConsoleOutput& output = context.output;
  std::optional<NoveltyQuestion> novelty;
  if (request.newOnly && !(novelty = StoreNovelty(context))) return kExitBadSetUp;
  std::optional<PassphraseFilePrompt> prompt;
  if (!ReadPrompt(request, context, prompt)) return kExitBadSetUp;
  run.prompt = prompt ? &*prompt : nullptr;
  const auto delivery = std::make_shared<OutputDelivery>();  // filled in on the run's thread
  run.workbook = [outputFile, novelty,
                  delivery](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
    std::unique_ptr<ResultsWorkbook> book = OutputWorkbook(outputFile, log, delivery);
    if (!novelty) return book;
    return std::make_unique<NewOnlyWorkbook>(std::move(book), *novelty, std::move(log));
  };

  context.session.RemoveLeftovers();
  const ConsoleRunEnd end = RunOnConsole(context.session, std::move(run), output);
  bool undelivered = false;
  if (end.how == ConsoleRunEnd::How::Refused) {
    TellRefusal(end.refusal, prompt, context);
  } else if (end.how == ConsoleRunEnd::How::Quit) {
    output.Note(
        "Выгрузка прервана вторым сигналом, лог не записан; её можно продолжить "
        "командой resume");
  } else if (const auto note =
                 UndeliveredNote(*delivery, outputFile.path, StoreFile(context.folders()))) {
    output.Note(*note);
    undelivered = delivery->rows;  // they fail the command, unless a signal stopped it
  }
  return ExitStatusOf(end, request.strict, undelivered);
}

}  // namespace

std::optional<OutputFile> CheckedOutputFile(const std::filesystem::path& output,
                                            const CliContext& context) {
  auto chosen = ChooseOutputFile(output, std::chrono::system_clock::now());
  if (const auto* error = std::get_if<std::string>(&chosen)) {
    context.output.Note(*error);
    return std::nullopt;
  }
  return std::get<OutputFile>(chosen);
}

int RunCommand(const CliRequest& request, const CliContext& context) {
  if (!PlaceAccepted(context)) return kExitBadSetUp;
  const std::optional<std::vector<CategoryEntry>> entries = ReadCategories(context);
  if (!entries) return kExitBadSetUp;
  const auto selection = SelectItems(*entries, request.items);
  if (const auto* error = std::get_if<std::string>(&selection)) {
    context.output.Note(*error);
    return kExitBadSetUp;
  }
  const std::optional<OutputFile> outputFile = CheckedOutputFile(request.output, context);
  if (!outputFile) return kExitBadSetUp;
  const std::vector<bool>& selected = std::get<std::vector<bool>>(selection);
  RunRequest run;
  run.inputs = {SelectedListingUrls(*entries, selected), request.testExport, request.skipKnown,
                outputFile->path.string()};
  run.labels = SelectedLabels(*entries, selected);
  return RunToItsEnd(request, context, std::move(run), *outputFile);
}

int ResumeCommand(const CliRequest& request, const CliContext& context) {
  if (!PlaceAccepted(context)) return kExitBadSetUp;
  std::optional<InterruptedRun> claimed = context.session.ClaimInterruptedRun();
  if (!claimed) {
    // A store that cannot be read says why, rather than that it holds no such run.
    context.output.Note(context.session.ClaimHindrance().value_or(
        "Нет прерванной выгрузки, которую можно продолжить, в «" +
        StoreFile(context.folders()).string() + "»"));
    return kExitBadSetUp;
  }
  // The results file the run was started to write, unless another is named now.
  const std::optional<OutputFile> outputFile = CheckedOutputFile(
      request.output.empty() ? std::filesystem::path(claimed->start.outputFile) : request.output,
      context);
  if (!outputFile) return kExitBadSetUp;
  const CategoryList categories = context.session.ReadCategories();
  // The question without its last line: when the run started, what it collected, and
  // its categories.
  const std::string question = InterruptedRunQuestion(*claimed, categories.entries);
  const std::size_t firstEnd = question.find('\n');
  context.output.Note(question.substr(0, firstEnd));
  context.output.Note(question.substr(firstEnd + 1, question.rfind('\n') - firstEnd - 1));
  RunRequest run;
  run.continued = std::make_shared<const InterruptedRun>(std::move(*claimed));
  return RunToItsEnd(request, context, std::move(run), *outputFile);
}
