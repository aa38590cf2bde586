#include "scraper/scraper.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fetch/connection_share.h"
#include "scraper/card_parser.h"
#include "scraper/comparison_lines.h"
#include "scraper/results_delivery.h"
#include "scraper/run_ending.h"
#include "text/log_text.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace {

// Unwinds the run's thread when the run is abandoned (the program quits). It is not a
// std::exception, so only the thread body catches it.
struct RunAbandoned {};

constexpr std::size_t kTestExportCards = 5;
constexpr std::size_t kErrorMessageCharacters = 200;
constexpr char kContinuing[] = "Продолжаем прерванную выгрузку";
constexpr char kKeepsConnections[] = "Соединение с сайтом держится между страницами";
constexpr char kSkipsKnown[] = "Пропускаем уже известные карточки: ";

// A run that keeps its connections keeps them in a share of its own, which its workers
// get with their fetch set-up; no other run's share is ever used.
RunSetup WithOwnConnections(RunSetup setup) {
  setup.fetch.connections =
      setup.reuseConnections ? std::make_shared<ConnectionShare>() : nullptr;
  return setup;
}

}  // namespace

std::shared_ptr<TScraper> TScraper::Create(RunSetup setup) {
  return std::shared_ptr<TScraper>(new TScraper(std::move(setup)));
}

TScraper::TScraper(RunSetup setup)
    : setup_(WithOwnConnections(std::move(setup))),
      log_(std::make_shared<RunLog>(setup_.clock, setup_.tap)),
      Limit(setup_.Limit),
      listingWorkers_(setup_.workers, WorkerTemplate(), runEnded_.get_token(),
                      [this] { WorkerFinished(); }),
      cardWorkers_(setup_.workers, WorkerTemplate(), runEnded_.get_token(),
                   [this] { WorkerFinished(); }) {}

TScraper::~TScraper() {
  if (thread_.joinable()) thread_.join();
}

WorkerSetup TScraper::WorkerTemplate() {
  WorkerSetup common;
  common.config = setup_.fetch;
  common.LogsMemo = log_.get();
  return common;
}

// ---- Run control (any thread) ----

void TScraper::Resume() {
  bool start = false;
  {
    MutexLock lock(gateMutex_);
    suspended_ = false;
    start = !started_;
    started_ = true;
  }
  gate_.notify_all();
  if (start) StartThread();
}

// With a reaper the thread holds the run until its body has returned; without, the run
// holds the thread and its destructor waits for it.
void TScraper::StartThread() {
  if (setup_.threads != nullptr) {
    setup_.threads->Start([self = shared_from_this()] { self->ThreadBody(); });
  } else {
    thread_ = std::thread([this] { ThreadBody(); });
  }
}

void TScraper::Suspend() {
  MutexLock lock(gateMutex_);
  suspended_ = true;
}

void TScraper::Terminate() { stop_.request_stop(); }

bool TScraper::Suspended() const {
  MutexLock lock(gateMutex_);
  return suspended_;
}

bool TScraper::Finished() const {
  MutexLock lock(gateMutex_);
  return finished_;
}

void TScraper::Abandon() {
  stop_.request_stop();
  runEnded_.request_stop();
  {
    MutexLock lock(gateMutex_);
    abandoned_ = true;
  }
  gate_.notify_all();
}

RunOutcome TScraper::Outcome() const {
  MutexLock lock(gateMutex_);
  return outcome_;
}

bool TScraper::WaitFinished(std::chrono::milliseconds bound) const {
  const auto until = std::chrono::steady_clock::now() + bound;
  MutexLock lock(gateMutex_);
  while (!finished_ && WokenBefore(until)) {
  }
  return finished_;
}

bool TScraper::WaitUntilHeld(std::chrono::milliseconds bound) const {
  const auto until = std::chrono::steady_clock::now() + bound;
  MutexLock lock(gateMutex_);
  while (!held_ && WokenBefore(until)) {
  }
  return held_;
}

// ---- The run's thread, state by state ----

void TScraper::ThreadBody() {
  try {
    Execute();
  } catch (const RunAbandoned&) {
    // The program is quitting: nothing more is shown or written.
  } catch (const std::exception&) {
    // The end itself failed: nobody is left to tell.
  }
  // Workers go quiet before a front end can see the run finished and start another, so a
  // later run's log never holds this run's lines.
  runEnded_.request_stop();
  state_.store(RunState::Ended);
  {
    MutexLock lock(gateMutex_);
    outcome_ = {stopped_,     phaseFailed_,     failedListingPages_,
                failedCards_, cardsDoNotParse_, coverageFalls_};
    finished_ = true;
  }
  gate_.notify_all();
  log_->LeaveJournal();
  log_->SetState(RunState::Ended);
  listingWorkers_.Reap();
  cardWorkers_.Reap();
  if (setup_.fetch.connections) setup_.fetch.connections->Close();  // the workers are gone
}

void TScraper::Execute() {
  RunEnd how = RunEnd::Failed;
  try {
    how = RunPhases();
  } catch (const std::exception&) {
    // A line failed outside a phase's own work: the run still ends as every run does.
  }
  Enter(RunState::Finishing);
  try {
    LogLostPages();          // unless the finish line has come with them
    LogComparison(nullptr);  // likewise (a run without a card phase has no workbook)
    Journal([](RunJournal& journal) { return journal.CommitLines(); });  // into the log file
  } catch (const std::exception&) {
    // As above.
  }
  try {
    WriteLogFile();
  } catch (const std::exception&) {
    (void)EndInJournal(how);  // the run has ended all the same
    throw;
  }
  // What the journal says now comes after the log file; the log still shows it.
  for (const std::string& note : EndInJournal(how)) AddLogLine(note);
}

RunEnd TScraper::RunPhases() {
  Enter(RunState::Starting);
  StartRun();

  if (!ContinuesCardList()) {
    Enter(RunState::Listing);
    const PhaseEnd listing = ListingPhase();
    NoteEnd(listing);
    listingComplete_ = listing.reason == PhaseEnd::Done && failedListingPages_ == 0;
    if (listing.reason == PhaseEnd::Stopped) return RunEnd::Stopped;
    if (listing.reason == PhaseEnd::Failed) ErrorPause(listing.error);  // then the cards found
  }

  Enter(RunState::BetweenPhases);
  BetweenPhases();
  // No card to fetch and none stored: no workbook and no finish line.
  if (lists_.PendingUrls.empty() && !earlierRecords_.Any()) return RunEnd::Done;

  Enter(RunState::Cards);
  return CardPhase();
}

// The start line comes first; the journal, opened next (off the front end's thread), is
// fed it and every later line.
void TScraper::StartRun() {
  inputs_ = setup_.continued ? StoredInputs(*setup_.continued) : setup_.inputs;
  if (setup_.continued) log_->AddEarlier(setup_.continued->logLines);
  AddLogLine("Начинаем работу по выгрузке");
  ReadSelection();
  const JournalNotes notes = OpenInJournal();
  log_->FeedJournal(setup_.journal);
  if (setup_.continued) AddLogLine(kContinuing);
  if (setup_.fetch.connections) AddLogLine(kKeepsConnections);
  for (const std::string& note : notes) AddLogLine(note);
  AddLogLine("Подключаемся к сайту...");
  Journal([](RunJournal& journal) { return journal.CommitLines(); });
}

void TScraper::ReadSelection() {
  const std::string wholeCatalog = setup_.baseUrl + "/producers";
  for (const std::optional<std::string>& item : inputs_.selection) {
    if (!item) continue;  // an item without a URL is skipped
    const std::string listingUrl = *item == "0" ? wholeCatalog : *item;
    lists_.PendingUrls.push_back(listingUrl);
    lists_.SeenListingUrls.Append(listingUrl);
    if (listingUrl == wholeCatalog) break;
  }
}

void TScraper::NoteEnd(const PhaseEnd& end) {
  stopped_ = stopped_ || end.reason == PhaseEnd::Stopped;
  phaseFailed_ = phaseFailed_ || end.reason == PhaseEnd::Failed;
}

template <typename Work>
TScraper::PhaseEnd TScraper::Guarded(Work work) {
  try {
    return {work(), {}};
  } catch (const std::exception& error) {
    return {PhaseEnd::Failed, error.what()};
  }
}

TScraper::PhaseEnd TScraper::ListingPhase() {
  return Guarded([this] {
    ProgressBarPosition = 0;
    const Phase listing{
        static_cast<std::size_t>(std::max(Limit, 1)), listingWorkers_,
        [this] {
          ProgressBarPosition = static_cast<std::int32_t>(lists_.SeenListingUrls.Count()) - 1;
          ProgressBarMax = lists_.ListingPageCount;
        },
        [this](const FetchOutcome& fetched, const std::string& page) {
          if (fetched.result == 1) AddLogLine(ReadListingPage(page, setup_.baseUrl, lists_));
          Journal([](RunJournal& journal) { return journal.CommitLines(); });
        },
        failedListingPages_};
    return FetchLoop(listing);
  });
}

// The error pause, as one step on the front end's thread, then the pause point right
// after it, where the suspended run waits until it is resumed.
void TScraper::ErrorPause(const std::string& error) {
  Enter(RunState::ErrorPause);
  ThrowIfAbandoned();
  const std::string message = CutToCharacters(OneLine(error), kErrorMessageCharacters);
  const std::function<void()> step = [this, &message] { ErrorPauseStep(message); };
  if (setup_.handOff == nullptr) {
    step();
  } else if (!setup_.handOff->InvokeAndWait(step, runEnded_.get_token())) {
    Abandon();  // the front end has let go of its thread: the program is quitting
  }
  PausePoint();
}

void TScraper::ErrorPauseStep(const std::string& message) {
  log_->Add("Ошибка: " + message);
  if (StopRequested()) return;  // stopped before the pause began: nothing to wait out
  log_->Add("Включаем паузу на 30 секунд");
  Suspend();
  if (setup_.resumeTimer != nullptr) setup_.resumeTimer->Arm(setup_.clock.errorPause);
}

// A continuation with a card list fetches its cards without record; every other run
// the card URLs of its listing phase, which become the journal's card list. Then the
// known ones are left out when the run skips them.
void TScraper::BetweenPhases() {
  ProgressBarPosition = 0;
  UpdateProgress();
  if (ContinuesCardList()) {
    CardsToFetch cards = CardsWithoutRecord(*setup_.continued);
    lists_.PendingUrls = std::move(cards.urls);
    cardPositions_ = std::move(cards.positions);
    earlierRecords_ = EarlierRecords(setup_.continued->records);
  } else {
    lists_.PendingUrls.assign(lists_.CardUrls.begin(), lists_.CardUrls.end());
    bool complete = listingComplete_;
    if (inputs_.testExport && lists_.PendingUrls.size() > kTestExportCards) {
      lists_.PendingUrls.resize(kTestExportCards);
      complete = false;  // the categories hold cards the list lacks
    }
    lists_.CardUrls.clear();
    cardPositions_.resize(lists_.PendingUrls.size());
    std::iota(cardPositions_.begin(), cardPositions_.end(), 0);
    Journal([this, complete](RunJournal& journal) {
      return journal.CardListReady({lists_.PendingUrls.begin(), lists_.PendingUrls.end()},
                                   complete);
    });
  }
  cardListKnown_ = true;
  if (inputs_.skipKnown) SkipKnownCards();
}

// The queue keeps the cards no ended run recorded, with their positions; without a
// journal nothing is known.
void TScraper::SkipKnownCards() {
  const std::size_t offered = lists_.PendingUrls.size();
  if (offered == 0) return;
  RunJournal::Known answer;
  if (journalOpen_) {
    answer = setup_.journal->KnownCards({lists_.PendingUrls.begin(), lists_.PendingUrls.end()});
  }
  for (const std::string& note : answer.notes) AddLogLine(note);
  std::deque<std::string> kept;
  std::vector<int> positions;
  for (std::size_t i = 0; i < offered; ++i) {
    if (i < answer.known.size() && answer.known[i]) continue;
    kept.push_back(std::move(lists_.PendingUrls[i]));
    positions.push_back(cardPositions_[i]);
  }
  const std::size_t skipped = offered - kept.size();
  lists_.PendingUrls = std::move(kept);
  cardPositions_ = std::move(positions);
  AddLogLine(kSkipsKnown + std::to_string(skipped) + " из " + std::to_string(offered));
}

RunEnd TScraper::CardPhase() {
  std::unique_ptr<ResultsWorkbook> book;
  bool opened = false;
  const PhaseEnd cards = Guarded([this, &book, &opened] {
    book = MakeResultsWorkbook(setup_.workbook,
                               [this](const std::string& text) { LogWorkbookLine(text); });
    book->Open();
    opened = true;
    const PhaseEnd::Reason reason = CardLoop(*book);
    earlierRecords_.WriteBefore(EarlierRecords::kAll, *book);  // also after a stop
    return reason;
  });
  NoteEnd(cards);
  if (cards.reason == PhaseEnd::Failed) ErrorPause(cards.error);
  const bool finishLine = cards.reason != PhaseEnd::Stopped;
  if (finishLine) LogLostPages();
  LogComparison(opened ? book.get() : nullptr);
  if (finishLine) AddLogLine("Сбор данных завершен");
  Enter(RunState::Finishing);
  CloseWorkbook(book.get());
  switch (cards.reason) {
    case PhaseEnd::Done: return RunEnd::Done;
    case PhaseEnd::Stopped: return RunEnd::Stopped;
    case PhaseEnd::Failed: break;
  }
  return RunEnd::Failed;
}

TScraper::PhaseEnd::Reason TScraper::CardLoop(ResultsWorkbook& book) {
  ProgressBarPosition = 0;
  ProgressBarMax = static_cast<std::int32_t>(lists_.PendingUrls.size());
  AnyCardParsed = earlierRecords_.Any();
  const Phase cards{1, cardWorkers_, [this] { ++ProgressBarPosition; },
                    [this, &book](const FetchOutcome& fetched, const std::string& page) {
                      CardStep(fetched, page, book);
                    },
                    failedCards_, true};
  return FetchLoop(cards);
}

// One card at a time is fetched, and every card URL in the queue is a fetch (none is
// blank), so the cards are collected in queue order: the n-th one collected is at the
// n-th queued position of the card list.
void TScraper::CardStep(const FetchOutcome& fetched, const std::string& page,
                        ResultsWorkbook& book) {
  const int position = cardPositions_.at(cardsCollected_++);
  if (fetched.result != 1) {
    Journal([](RunJournal& journal) { return journal.CommitLines(); });
    return;
  }
  const ProducerRecord record = ParseProducerCard(page, fetched.url);
  AnyCardParsed = true;
  const JournalTime fetchedAt = setup_.clock.now();
  Journal([&](RunJournal& journal) { return journal.RecordFetched(position, record, fetchedAt); });
  earlierRecords_.WriteBefore(position, book);
  book.WriteRow(record);
  if (firstCards_.Add(record)) {
    cardsDoNotParse_ = true;
    AddLogLine(kCardsDoNotParse);
  }
}

// Without a workbook (none could be made) the card loop never ran: no card was parsed.
void TScraper::CloseWorkbook(ResultsWorkbook* book) {
  if (book != nullptr) {
    const WorkbookLog log = [this](const std::string& text) { AddLogLine(text); };
    const std::filesystem::path file = FinishResultsWorkbook(*book, AnyCardParsed, ResultsUse::Shown, log);
    if (!file.empty()) ShowResults(file);
  }
  ProgressBarPosition = 0;
  UpdateProgress();
}

// Its lines come before the end line, so the log file holds them.
void TScraper::ShowResults(const std::filesystem::path& file) {
  ThrowIfAbandoned();
  ShowResultsFile(*log_, file, setup_.openResults, runEnded_.get_token());
  PausePoint();
}

// Once in a run, when a listing page or a card failed for good.
void TScraper::LogLostPages() {
  if (lostPagesLogged_ || (failedListingPages_ == 0 && failedCards_ == 0)) return;
  lostPagesLogged_ = true;
  AddLogLine("Не удалось загрузить страниц каталога: " + std::to_string(failedListingPages_) +
             ", карточек: " + std::to_string(failedCards_));
}

// Once in a run that has a card list, after its last record: what the journal found
// against the previous comparable run, in the log and, when the workbook is open, as its
// change table.
void TScraper::LogComparison(ResultsWorkbook* openBook) {
  if (compared_ || !cardListKnown_ || !journalOpen_) return;
  compared_ = true;
  const RunComparison comparison = setup_.journal->CompareWithPreviousRun();
  for (const std::string& note : comparison.notes) AddLogLine(note);
  if (!comparison.previous) return;
  for (const std::string& line :
       CoverageFallLines(comparison.coverage, comparison.previous->coverage)) {
    ++coverageFalls_;
    AddLogLine(line);
  }
  AddLogLine(ChangeCountsLine(*comparison.previous));
  if (openBook != nullptr) WriteChanges(*openBook, comparison.previous->report);
}

// A change table that cannot be written is said so; the rows stay.
void TScraper::WriteChanges(ResultsWorkbook& book, const ChangeReport& report) {
  std::optional<std::string> failure;
  try {
    book.WriteChanges(report);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) AddLogLine("Ошибка: " + *failure);
}

void TScraper::WriteLogFile() {
  ThrowIfAbandoned();
  EndWithLogFile(*log_, setup_.logDirectory, setup_.clock.tickCount());
  PausePoint();
}

void TScraper::Enter(RunState state) {
  state_.store(state);
  log_->SetState(state);
}

// ---- The fetch loop ----

// Passes of the two steps, the done test and a sleep. The stop request ends the loop at
// the top of a pass (the running workers are told to terminate) or inside a step (they
// are not).
TScraper::PhaseEnd::Reason TScraper::FetchLoop(const Phase& phase) {
  bool done = false;
  while (!StopRequested() && !done) {
    if (phase.collectFirst && CollectStep(phase) == Step::Stopped) return PhaseEnd::Stopped;
    if (StartStep(phase) == Step::Stopped) return PhaseEnd::Stopped;
    if (!phase.collectFirst && CollectStep(phase) == Step::Stopped) return PhaseEnd::Stopped;
    done = phase.workers.RunningCount() == 0 && phase.workers.FinishedCount() == 0 &&
           lists_.PendingUrls.empty();
    LoopSleep(phase);
  }
  if (done) return PhaseEnd::Done;
  phase.workers.TerminateAll();
  return PhaseEnd::Stopped;
}

// Whether the phase has room for the next URL of the queue (the time aside).
bool TScraper::StartDue(const Phase& phase) const {
  std::size_t busy = phase.workers.RunningCount();
  if (phase.collectFirst) busy += phase.workers.FinishedCount();
  return busy < phase.mostRunning && !lists_.PendingUrls.empty();
}

// The next URL goes to a new worker when the phase has room for one and two loop sleeps
// have passed since the last start.
TScraper::Step TScraper::StartStep(const Phase& phase) {
  if (!StartDue(phase) || std::chrono::steady_clock::now() < nextStart_) return Step::Continue;
  const std::string next = std::move(lists_.PendingUrls.front());
  lists_.PendingUrls.pop_front();
  phase.progressOnTake();
  UpdateProgress();
  if (TrimControls(next).empty()) return Step::Continue;  // a blank URL is dropped
  if (StopRequested()) return Step::Stopped;
  phase.workers.StartFetch(next);
  nextStart_ = std::chrono::steady_clock::now() + 2 * setup_.clock.loopSleep;
  LoopSleep(phase);
  return Step::Continue;
}

// The first finished worker's page is logged and, when it was fetched, read.
TScraper::Step TScraper::CollectStep(const Phase& phase) {
  if (phase.workers.FinishedCount() == 0) return Step::Continue;
  if (StopRequested()) return Step::Stopped;
  FetchOutcome fetched = *phase.workers.TakeFinished();  // its worker is gone now
  if (fetched.result != 1) ++phase.failures;
  const std::string page = ReplaceInvalidUtf8(std::exchange(fetched.html, std::string()));
  AddLogLine(fetched.url + ": " + fetched.statusText);
  phase.pageStep(fetched, page);
  return Step::Continue;
}

// ---- What the run logs ----

void TScraper::AddLogLine(const std::string& text) {
  ThrowIfAbandoned();
  log_->Add(text);
  PausePoint();
}

void TScraper::UpdateProgress() {
  ThrowIfAbandoned();
  log_->SetProgress({ProgressBarPosition, ProgressBarMax});
  PausePoint();
}

void TScraper::LogWorkbookLine(const std::string& text) {
  // Called from inside the workbook, which must not be unwound: an abandoned run is
  // noticed at the run's next pause point instead.
  if (runEnded_.stop_requested()) return;
  log_->Add(text);
  WaitWhileSuspended();
}

// ---- The journal ----

JournalNotes TScraper::OpenInJournal() {
  if (!setup_.journal) return {};
  journalOpen_ = true;
  if (setup_.continued) return setup_.journal->RunContinued(setup_.continued->id);
  RunStart start;
  start.listingUrls.assign(lists_.PendingUrls.begin(), lists_.PendingUrls.end());
  start.testExport = inputs_.testExport;
  start.baseUrl = setup_.baseUrl;
  start.startedAt = setup_.clock.now();
  start.skipKnown = inputs_.skipKnown;
  start.outputFile = inputs_.outputFile;
  return setup_.journal->RunStarted(start);
}

template <typename Call>
void TScraper::Journal(Call call) {
  if (!journalOpen_) return;
  for (const std::string& note : call(*setup_.journal)) AddLogLine(note);
}

JournalNotes TScraper::EndInJournal(RunEnd how) {
  if (!journalOpen_) return {};
  journalOpen_ = false;
  return setup_.journal->RunEnded(how, setup_.clock.now(), {failedListingPages_, failedCards_});
}

// ---- Pause points and waits ----

void TScraper::ThrowIfAbandoned() const {
  MutexLock lock(gateMutex_);
  if (abandoned_) throw RunAbandoned();
}

void TScraper::PausePoint() {
  if (!WaitWhileSuspended()) throw RunAbandoned();
}

bool TScraper::WaitWhileSuspended() {
  MutexLock lock(gateMutex_);
  while (suspended_ && !abandoned_) {
    held_ = true;
    gate_.notify_all();
    gate_.wait(gateMutex_);
  }
  held_ = false;
  return !abandoned_;
}

// One loop sleep, shorter when the next start falls due first, and over at once when a
// worker has finished since the loop last woke (or one waits to be collected); then the
// pause point.
void TScraper::LoopSleep(const Phase& phase) {
  auto until = std::chrono::steady_clock::now() + setup_.clock.loopSleep;
  if (StartDue(phase)) until = std::min(until, std::max(nextStart_, std::chrono::steady_clock::now()));
  const bool collectable = phase.workers.FinishedCount() > 0;
  {
    MutexLock lock(gateMutex_);
    while (!collectable && !abandoned_ && finishes_ == finishesSeen_ && WokenBefore(until)) {
    }
    finishesSeen_ = finishes_;
  }
  PausePoint();
}

void TScraper::WorkerFinished() {
  {
    MutexLock lock(gateMutex_);
    ++finishes_;
  }
  gate_.notify_all();
}

bool TScraper::WokenBefore(SteadyTime until) const {
  return gate_.wait_until(gateMutex_, until) == std::cv_status::no_timeout;
}
