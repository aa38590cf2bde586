/*
 * Keeps what the program's runs share: the settings, the key unlock, the journal, the threads and
 * a run set-up used as a template. Saving settings writes the file, reads it back and rebuilds the
 * template, while the journal and log folder are carried over. MakeRun checks the site, unlocks
 * the key and fills in a copy of the template. Dismissals, connection checks and folder opening
 * run on the session's threads, which the destructor joins. A session built from a ready RunSetup
 * keeps that template whatever the settings become.
 */
#include "app/program_session.h"

#include <utility>

#include "app/environment_check.h"
#include "app/interrupted_run.h"
#include "app/messages.h"
#include "app/program_journal.h"
#include "app/program_run_setup.h"
#include "app/results_folder_workbook.h"
#include "fetch/redirect_location.h"
#include "scraper/results_folder.h"
#include "scraper/run_continuation.h"
#include "text/log_text.h"

namespace fs = std::filesystem;

namespace {

// "/opt/x" becomes "/opt/x/", "/opt/x/" stays, and an empty path becomes "/".
std::string WithTrailingSeparator(const fs::path& directory) {
  std::string text = directory.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

std::string Quoted(const fs::path& path) { return "«" + path.string() + "»"; }

// The template's pass phrase goes to the unlock, which keeps the one copy.
RunSetup WithoutPassphrase(RunSetup runs) {
  runs.fetch.keyPassphrase = {};
  return runs;
}

// The home folder for "~/" in the settings file; none when no home is known.
fs::path HomeOrNone(const EnvironmentLookup& variables) {
  // Only the error of an unknown home folder is swallowed, along with others derived from
  // runtime_error; running out of memory still reaches the caller.
  try {
    return HomeFolder(variables);
  } catch (const std::runtime_error&) {
    return {};
  }
}

}  // namespace

ProgramSession::ProgramSession(ProgramFolders folders, SessionSetup setup,
                               std::shared_ptr<Keyring> keyring)
    : ProgramSession(std::move(folders), std::move(setup), std::move(keyring), std::nullopt) {}

// Takes the run set-up as fixed: no front end is asked to complete it, and the settings do not
// rebuild it.
ProgramSession::ProgramSession(ProgramFolders folders, RunSetup runs,
                               std::shared_ptr<Keyring> keyring)
    : ProgramSession(std::move(folders), SessionSetup{}, std::move(keyring), std::move(runs)) {}

// Later members are built from earlier ones: settings_ needs the folders, both lookups and the
// file's values, RunSetupFor needs settings_ and frontEnd_, and unlock_ needs runs_. Members are
// initialised in the order of their declarations, so that order must stay in step. An empty
// frontEnd_ marks a fixed set-up; this is why a front end that was not given becomes a function
// that does nothing.
ProgramSession::ProgramSession(ProgramFolders folders, SessionSetup setup,
                               std::shared_ptr<Keyring> keyring, std::optional<RunSetup> fixed)
    : folders_(std::move(folders)),
      environment_(std::move(setup.environment)),
      variables_(std::move(setup.variables)),
      frontEnd_(fixed ? nullptr : setup.frontEnd ? std::move(setup.frontEnd) : [](RunSetup&) {}),
      connectionCheckTime_(setup.connectionCheckTime),
      openFolder_(std::move(setup.openFolder)),
      fileReading_(ReadSettingsFile(SettingsFile(folders_))),
      fileValues_(fileReading_.values),
      settings_(SettingsFrom(fileValues_)),
      keyring_(std::move(keyring)),
      runs_(fixed ? std::move(*fixed) : RunSetupFor()),
      unlock_(runs_.fetch, keyring_) {
  // Must follow the construction of unlock_, which reads the pass phrase from the same fetch part.
  runs_ = WithoutPassphrase(std::move(runs_));
  if (!frontEnd_) settings_.baseUrl = runs_.baseUrl;  // a fixed set-up's site counts
  // A journal or log folder already in the set-up is kept; only what is lacking is filled in.
  if (!runs_.journal) runs_.journal = std::make_shared<ProgramJournal>(folders_.dataFolder);
  if (runs_.logDirectory.empty()) runs_.logDirectory = folders_.dataFolder;
}

ProgramSession::~ProgramSession() { threads_.JoinAll(); }

Settings ProgramSession::SettingsFrom(const SettingsValues& values) const {
  return EffectiveSettings(values, folders_.configFolder, environment_, HomeOrNone(variables_));
}

fs::path ProgramSession::ResultsFolder() const {
  // The settings' folder wins. The default may need the home folder and then throws when none is
  // known.
  if (!settings_.resultsFolder.empty()) return settings_.resultsFolder;
  return DefaultResultsFolder(folders_, variables_);
}

RunSetup ProgramSession::RunSetupFor() const {
  RunSetup setup = ProgramRunSetup(settings_, folders_, ResultsFolder());
  // The front end works on the finished set-up and may replace any part of it. The settings'
  // refusal to open results is applied afterwards, so it also overrides an opener the front end
  // has put in.
  frontEnd_(setup);
  if (!settings_.openResults) setup.openResults = nullptr;  // the log names the file only
  return setup;
}

void ProgramSession::TakeUp(const SettingsValues& values) {
  fileValues_ = values;
  settings_ = SettingsFrom(values);
  // Here the template stays untouched, and its site replaces the one just read, so settings_ and
  // the runs agree on the address.
  if (!frontEnd_) {  // a fixed run set-up
    settings_.baseUrl = runs_.baseUrl;
    return;
  }
  RunSetup next = RunSetupFor();
  // The same journal goes on, so the store is not opened a second time and runs claimed through it
  // stay with it.
  next.journal = runs_.journal;
  next.logDirectory = runs_.logDirectory;
  // The unlock is replaced only when the certificate or key file differs. This has to come before
  // the next line, which removes the pass phrase that a new unlock takes from `next`.
  if (!unlock_.IsFor(next.fetch.certFile, next.fetch.keyFile)) unlock_ = KeyUnlock(next.fetch, keyring_);
  runs_ = WithoutPassphrase(std::move(next));
}

std::optional<std::string> ProgramSession::SaveSettings(
    const std::function<void(SettingsValues&)>& change) {
  // When writing fails the session goes on with its earlier settings. After a success the values
  // are taken from the file read back, so fileReading_, and with it SettingsNotice, describes the
  // file as it now is.
  if (auto failure = UpdateSettingsFile(SettingsFile(folders_), change)) return failure;
  fileReading_ = ReadSettingsFile(SettingsFile(folders_));
  TakeUp(fileReading_.values);
  return std::nullopt;
}

std::optional<SessionNotice> ProgramSession::SettingsNotice() const {
  using Outcome = SettingsFileReading::Outcome;
  // Only a file that is there but could not be used is worth a warning; the other outcomes give
  // none.
  if (fileReading_.outcome != Outcome::Malformed && fileReading_.outcome != Outcome::Unreadable)
    return std::nullopt;
  return SessionNotice{SessionNotice::Kind::Warning, "Файл настроек", fileReading_.problem,
                       SettingsFile(folders_), {}, folders_.configFolder};
}

std::optional<SessionNotice> ProgramSession::PlaceRefusal() const {
  if (!ArchiveChecksApply(folders_)) return std::nullopt;
  const EnvironmentProblem problem =
      CheckEnvironment(WithTrailingSeparator(folders_.programFolder), RegularFileExists);
  if (problem == EnvironmentProblem::None) return std::nullopt;
  return SessionNotice{SessionNotice::Kind::Plain, std::string(messages::kEnvironmentCaption),
                       EnvironmentMessageText(problem), {}, {}, {}};
}

CategoryList ProgramSession::ReadCategories() const {
  CategoryFileReading reading = ReadCategoryFile(folders_.configFolder);
  // The two flags tell the caller whether the list was loaded and whether the file is missing. An
  // unreadable file leaves the switch and ends in the error notice below, with both flags false.
  switch (reading.outcome) {
    case CategoryFileReading::Outcome::Loaded:
      return {true, false, std::move(reading.entries), std::nullopt};
    case CategoryFileReading::Outcome::Missing: {
      MissingCategoryFileMessage missing = MissingCategoryFileMessageFor(folders_);
      return {false, true, {}, SessionNotice{SessionNotice::Kind::Warning, std::move(missing.caption),
                                       std::move(missing.text),
                                       folders_.configFolder / kCategoryFileName,
                                       std::move(reading.errorText), folders_.configFolder}};
    }
    case CategoryFileReading::Outcome::Unreadable:
      break;
  }
  return {false, false, {},
          SessionNotice{SessionNotice::Kind::Error, {}, reading.errorText, {}, {}, {}}};
}

void ProgramSession::RemoveLeftovers() const { RemoveAbandonedResultsFolders(); }

std::vector<std::string> ProgramSession::GatherEarlierResults() const {
  const fs::path folder = ResultsFolder();
  int moved = 0;
  std::string failure;
  // Each file is moved on its own, and the callback returns true only for one that arrived. Of
  // three files with the second failing, `moved` ends at 2 and both lines are returned; with
  // several failures the last reason is the one told.
  RemoveAbandonedResultsFolders({}, [&](const fs::path& file) {
    const MovedIntoFolder into = MoveIntoResultsFolder(file, folder);
    if (into.path.empty()) failure = into.failure;
    moved += into.path.empty() ? 0 : 1;
    return !into.path.empty();
  });
  std::vector<std::string> lines;
  if (moved > 0)
    lines.push_back("Файлы с результатами прежних выгрузок перенесены из временной папки в " +
                    Quoted(folder) + ": " + std::to_string(moved));
  if (!failure.empty())
    lines.push_back("Не удалось перенести файлы с результатами прежних выгрузок из временной "
                    "папки в " + Quoted(folder) + ": " + failure);
  return lines;
}

std::optional<InterruptedRun> ProgramSession::ClaimInterruptedRun() {
  return runs_.journal->ClaimInterruptedRun();
}

std::optional<std::string> ProgramSession::ClaimHindrance() {
  // Only the program's own journal can explain a failed claim; with another kind of journal there
  // is no reason to give.
  auto* program = dynamic_cast<ProgramJournal*>(runs_.journal.get());
  return program != nullptr ? program->ClaimHindrance() : std::nullopt;
}

std::shared_ptr<RunLog> ProgramSession::DismissInterruptedRun(
    std::shared_ptr<const InterruptedRun> run, std::stop_token abandon) {
  // The run is copied on the started thread, not on the caller's; the shared pointer keeps it
  // alive until then.
  return Dismiss([run = std::move(run)] { return StoreResult<InterruptedRun>(*run); },
                 std::move(abandon));
}

std::shared_ptr<RunLog> ProgramSession::DismissClaimedRun(std::int64_t claimedRunId,
                                                          std::stop_token abandon) {
  // Opens the store on the caller's thread if need be. The raw pointer stays good in the task
  // because Dismiss also gives the task the journal, which owns the store.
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
  // The parts are copied at the call, so settings saved meanwhile do not change a dismissal under
  // way. The tick count is likewise that of the call, not of the thread's start.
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
    // Reached when reading failed or something threw. Without it, whoever follows the returned log
    // would not see it end.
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
  // Unlike a dismissal, this reads on the caller's thread, so the call lasts as long as the
  // reading does.
  StoreResult<InterruptedRun> run = store->ClaimedRunContent(claimedRunId);
  if (!run) return Content::Failure(run.reason());
  return std::make_shared<const InterruptedRun>(std::move(*run));
}

// Null has two causes: the journal is not the program's own, or its store could not be opened. The
// first call may do the opening.
ResultsStore* ProgramSession::Store() {
  auto* program = dynamic_cast<ProgramJournal*>(runs_.journal.get());
  return program != nullptr ? program->Results() : nullptr;
}

void ProgramSession::CheckConnection(const SettingsValues& values, PassphrasePrompt* prompt,
                                     std::stop_token abandon,
                                     std::function<void(ConnectionAnswer)> answer) {
  // The settings are worked out from the given values alone; settings_ and the template are left
  // as they are, so values not yet saved can be tried.
  const Settings settings = SettingsFrom(values);
  const SiteAddress site = CheckSiteAddress(settings.baseUrl);
  // These refusals call `answer` on the caller's thread before the method returns, so the callback
  // must be ready for that.
  if (site.problem == SiteAddressProblem::Empty)
    return answer({ConnectionVerdict::Failed, "Не задан адрес сайта"});
  if (site.problem != SiteAddressProblem::None)
    return answer({ConnectionVerdict::Failed,
                   "Адрес сайта не подходит: " + std::string(SiteAddressProblemText(site.problem))});
  // Only the fetch part is used, hence the empty results folder. ProgramRunSetup does not set the
  // CA folder, so it is taken from the template.
  FetchConfig config = ProgramRunSetup(settings, folders_, {}).fetch;
  config.caFolder = runs_.fetch.caFolder;
  KeyUnlocking unlocking;
  if (unlock_.IsFor(config.certFile, config.keyFile)) {
    unlocking = unlock_.Unlock(prompt);  // a pass phrase that opens it serves the runs too
  } else {
    // Other key files get an unlock of their own that ends with this block and leaves the runs'
    // unlock alone.
    KeyUnlock other(config, keyring_);
    unlocking = other.Unlock(prompt);
  }
  if (!unlocking.ready) return answer(KeyAnswer(unlocking, config));
  config.keyPassphrase = unlocking.passphrase;
  // The task holds copies and not the session itself, so a change of settings during the check
  // does not reach it.
  threads_.Start([config, address = site.address, limit = connectionCheckTime_,
                  abandon = std::move(abandon), answer = std::move(answer)] {
    ConnectionAnswer got{ConnectionVerdict::Failed, "Не удалось проверить соединение"};
    try {
      got = ::CheckConnection(config, address, limit, abandon);
    } catch (...) {
      // out of memory: the answer above serves
    }
    // Stands outside the try so that the callback is called once, with either the result or the
    // prepared failure.
    answer(std::move(got));
  });
}

void ProgramSession::OpenFolder(const fs::path& folder, std::function<void(bool)> done) {
  // With no opener the answer comes at once, on the caller's thread; otherwise it comes from the
  // started thread.
  if (!openFolder_) return done(false);
  threads_.Start([open = openFolder_, folder, done = std::move(done)] {
    bool opened = false;
    try {
      // An exception from the opener leaves `opened` false and is reported as a plain failure.
      opened = open(folder, {});
    } catch (...) {
    }
    done(opened);
  });
}

std::optional<std::string> ProgramSession::SiteRefusal(const RunRequest& request) const {
  const std::string& site = runs_.baseUrl;
  if (site.empty())
    return std::string(messages::kNoRunNoSite) + OneLine(SettingsFile(folders_).string()) +
           std::string(messages::kNoRunNoSiteEnd);
  // A continued run is judged by the inputs stored with it, not by those of the request.
  const RunInputs inputs = request.continued ? StoredInputs(*request.continued) : request.inputs;
  const std::string wholeCatalog = site + "/producers";
  for (std::size_t i = 0; i < inputs.selection.size(); ++i) {
    // The items as the run takes them: a group header or the whole catalog ends the
    // selection, and both are on the site.
    const std::optional<std::string>& url = inputs.selection[i];
    if (!url || url->empty()) continue;
    // Later items do not matter after this one: "0" followed by another site's page is accepted,
    // whereas the same page in front of "0" is refused.
    if (*url == "0" || *url == wholeCatalog) break;
    if (SameOrigin(*url, site)) continue;
    // The labels may be fewer than the items; an item without one is named by its address.
    const std::string label = i < request.labels.size() ? request.labels[i] : *url;
    return std::string(messages::kNoRunOtherSite) + OneLine(label) +
           std::string(messages::kNoRunOtherSiteOrigin) + OneLine(OriginText(*url).value_or(*url)) +
           std::string(messages::kNoRunOtherSiteBase) + OriginText(site).value_or(site) +
           std::string(messages::kNoRunOtherSiteEnd);
  }
  return std::nullopt;
}

MadeRun ProgramSession::MakeRun(const RunRequest& request) {
  // Checked before the unlock, so the user is not asked for a pass phrase for a run that will be
  // refused anyway.
  if (std::optional<std::string> refusal = SiteRefusal(request)) return {nullptr, std::move(*refusal)};
  KeyUnlocking unlocking = unlock_.Unlock(request.prompt);
  if (!unlocking.ready) return {nullptr, std::move(unlocking.refusal)};
  // The run gets a copy, so its pass phrase, inputs and timer do not get into the template of
  // later runs.
  RunSetup setup = runs_;
  setup.fetch.keyPassphrase = std::move(unlocking.passphrase);
  setup.inputs = request.inputs;
  setup.continued = request.continued;
  // A request without a workbook of its own keeps the template's.
  if (request.workbook) setup.workbook = request.workbook;
  setup.handOff = request.handOff;
  setup.resumeTimer = request.resumeTimer;
  // The run borrows the session's threads by pointer, so the session has to outlive it.
  setup.threads = &threads_;
  return {TScraper::Create(std::move(setup)), {}};
}
