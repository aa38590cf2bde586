#include "app/program_session.h"

#include <utility>

#include "app/environment_check.h"
#include "app/interrupted_run.h"
#include "app/messages.h"
#include "app/program_journal.h"
#include "scraper/results_folder.h"

namespace {

std::string WithTrailingSeparator(const std::filesystem::path& directory) {
  std::string text = directory.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// The template's pass phrase goes to the unlock, which keeps the one copy.
RunSetup WithoutPassphrase(RunSetup runs) {
  runs.fetch.keyPassphrase = {};
  return runs;
}

}  // namespace

ProgramSession::ProgramSession(ProgramFolders folders, RunSetup runs,
                               std::shared_ptr<Keyring> keyring)
    : folders_(std::move(folders)),
      runs_(WithoutPassphrase(runs)),
      unlock_(runs.fetch, std::move(keyring)) {
  if (!runs_.journal) runs_.journal = std::make_shared<ProgramJournal>(folders_.dataFolder);
  if (runs_.logDirectory.empty()) runs_.logDirectory = folders_.dataFolder;
}

ProgramSession::~ProgramSession() { threads_.JoinAll(); }

std::optional<SessionNotice> ProgramSession::PlaceRefusal() const {
  if (!ArchiveChecksApply(folders_)) return std::nullopt;
  const EnvironmentProblem problem =
      CheckEnvironment(WithTrailingSeparator(folders_.programFolder), RegularFileExists);
  if (problem == EnvironmentProblem::None) return std::nullopt;
  return SessionNotice{SessionNotice::Kind::Plain, std::string(messages::kEnvironmentCaption),
                       EnvironmentMessageText(problem), {}, {}};
}

CategoryList ProgramSession::ReadCategories() const {
  CategoryFileReading reading = ReadCategoryFile(folders_.configFolder);
  switch (reading.outcome) {
    case CategoryFileReading::Outcome::Loaded:
      return {true, std::move(reading.entries), std::nullopt};
    case CategoryFileReading::Outcome::Missing: {
      MissingCategoryFileMessage missing = MissingCategoryFileMessageFor(folders_);
      return {false, {}, SessionNotice{SessionNotice::Kind::Warning, std::move(missing.caption),
                                       std::move(missing.text),
                                       folders_.configFolder / kCategoryFileName,
                                       std::move(reading.errorText)}};
    }
    case CategoryFileReading::Outcome::Unreadable:
      break;
  }
  return {false, {}, SessionNotice{SessionNotice::Kind::Error, {}, reading.errorText, {}, {}}};
}

void ProgramSession::RemoveLeftovers() const { RemoveAbandonedResultsFolders(); }

std::optional<InterruptedRun> ProgramSession::ClaimInterruptedRun() {
  return runs_.journal->ClaimInterruptedRun();
}

std::optional<std::string> ProgramSession::ClaimHindrance() {
  auto* program = dynamic_cast<ProgramJournal*>(runs_.journal.get());
  return program != nullptr ? program->ClaimHindrance() : std::nullopt;
}

std::shared_ptr<RunLog> ProgramSession::DismissInterruptedRun(
    std::shared_ptr<const InterruptedRun> run, std::stop_token abandon) {
  return Dismiss([run = std::move(run)] { return StoreResult<InterruptedRun>(*run); },
                 std::move(abandon));
}

std::shared_ptr<RunLog> ProgramSession::DismissClaimedRun(std::int64_t claimedRunId,
                                                          std::stop_token abandon) {
  ResultsStore* store = Store();
  return Dismiss(
      [store, claimedRunId] {
        return store != nullptr ? store->ClaimedRunContent(claimedRunId)
                                : StoreResult<InterruptedRun>::Failure("хранилище не открыто");
      },
      std::move(abandon));
}

std::shared_ptr<RunLog> ProgramSession::Dismiss(std::function<StoreResult<InterruptedRun>()> load,
                                                std::stop_token abandon) {
  auto log = std::make_shared<RunLog>(runs_.clock);
  const Dismissal how{runs_.workbook, runs_.openResults, runs_.logDirectory,
                      runs_.clock.tickCount(), std::move(abandon)};
  threads_.Start([journal = runs_.journal, load = std::move(load), log, how] {
    try {
      const StoreResult<InterruptedRun> run = load();
      if (run) {
        ::DismissInterruptedRun(*journal, *run, *log, how);  // which ends the log
        return;
      }
      log->Add("Не удалось прочитать прерванную выгрузку: " + run.reason());
    } catch (...) {
      // out of memory: nothing more can be told
    }
    log->SetState(RunState::Ended);
  });
  return log;
}

std::optional<ClaimedRunOutline> ProgramSession::ClaimInterruptedRunOutline() {
  ResultsStore* store = Store();
  if (store == nullptr) return std::nullopt;
  return store->ClaimInterruptedRunOutline();
}

StoreResult<std::shared_ptr<const InterruptedRun>> ProgramSession::ClaimedRunContent(
    std::int64_t claimedRunId) {
  using Content = StoreResult<std::shared_ptr<const InterruptedRun>>;
  ResultsStore* store = Store();
  if (store == nullptr) return Content::Failure("хранилище не открыто");
  StoreResult<InterruptedRun> run = store->ClaimedRunContent(claimedRunId);
  if (!run) return Content::Failure(run.reason());
  return std::make_shared<const InterruptedRun>(std::move(*run));
}

ResultsStore* ProgramSession::Store() {
  auto* program = dynamic_cast<ProgramJournal*>(runs_.journal.get());
  return program != nullptr ? program->Results() : nullptr;
}

MadeRun ProgramSession::MakeRun(const RunRequest& request) {
  KeyUnlocking unlocking = unlock_.Unlock(request.prompt);
  if (!unlocking.ready) return {nullptr, std::move(unlocking.refusal)};
  RunSetup setup = runs_;
  setup.fetch.keyPassphrase = std::move(unlocking.passphrase);
  setup.inputs = request.inputs;
  setup.continued = request.continued;
  if (request.workbook) setup.workbook = request.workbook;
  setup.handOff = request.handOff;
  setup.resumeTimer = request.resumeTimer;
  setup.threads = &threads_;
  return {TScraper::Create(std::move(setup)), {}};
}
