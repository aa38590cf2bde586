#include "scraper/scraper.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/log_timestamp.h"
#include "fetch/connection_share.h"
#include "scraper/card_parser.h"
#include "text/log_text.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace {

// Unwinds the run's thread when the run is abandoned (the program quits). It is not a
// std::exception, so only the thread body catches it.
struct RunAbandoned {};

constexpr std::size_t kTestExportCards = 5;
constexpr std::chrono::milliseconds kErrorPause{30000};
constexpr std::size_t kErrorMessageCharacters = 200;
constexpr char kContinuing[] = "Продолжаем прерванную выгрузку";
constexpr char kKeepsConnections[] = "Соединение с сайтом держится между страницами";

JournalTime Now() { return std::chrono::system_clock::now(); }

// A log line of the run: the time stamp, ": " and the text on one line.
std::string LogLine(std::string_view text) { return FormatLogTimestamp() + ": " + OneLine(text); }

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
      Limit(setup_.Limit),
      listingWorkers_(setup_.workers, WorkerTemplate(), runEnded_.get_token()),
      cardWorkers_(setup_.workers, WorkerTemplate(), runEnded_.get_token()) {}

TScraper::~TScraper() {
  if (thread_.joinable()) thread_.join();
}

WorkerSetup TScraper::WorkerTemplate() const {
  WorkerSetup common;
  common.config = setup_.fetch;
  common.LogsMemo = setup_.frontEnd.get();
  common.handOff = setup_.handOff;
  return common;
}

// ---- Run control (any thread) ----

void TScraper::Resume() {
  MutexLock lock(gateMutex_);
  suspended_ = false;
  if (!started_) {
    started_ = true;
    thread_ = std::thread([this] { ThreadBody(); });
  }
  gate_.notify_all();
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
  MutexLock lock(gateMutex_);
  abandoned_ = true;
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
    // The end report itself failed: nobody is left to tell.
  }
  // Workers go quiet before the window can see the run finished and start another,
  // so a later run's log never holds this run's lines.
  runEnded_.request_stop();
  Enter(RunState::Ended);
  {
    MutexLock lock(gateMutex_);
    outcome_ = {stopped_, phaseFailed_, failedListingPages_, failedCards_};
    finished_ = true;
  }
  gate_.notify_all();
  listingWorkers_.Reap();
  cardWorkers_.Reap();
  if (setup_.fetch.connections) setup_.fetch.connections->Close();  // the workers are gone
}

void TScraper::Execute() {
  RunEnd how = RunEnd::Failed;
  try {
    how = RunPhases();
  } catch (const std::exception&) {
    // A report failed outside a phase's own work: the run still ends as every run does.
  }
  Enter(RunState::Finishing);
  try {
    LogLostPages();  // unless the finish line has come with them
    Journal([](RunJournal& journal) { return journal.CommitLines(); });  // into the log file
  } catch (const std::exception&) {
    // As above.
  }
  try {
    Report([](RunFrontEnd& frontEnd) { frontEnd.RunEnded(); });
  } catch (const std::exception&) {
    (void)EndInJournal(how);  // the run has ended all the same
    throw;
  }
  // What the journal says now comes after the log file; the memo still shows it.
  for (const std::string& note : EndInJournal(how)) AddLogLine(note);
}

RunEnd TScraper::RunPhases() {
  Enter(RunState::Starting);
  StartRun();

  if (!ContinuesCardList()) {
    Enter(RunState::Listing);
    const PhaseEnd listing = ListingPhase();
    NoteEnd(listing);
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

// One hand-off reads the inputs, opens the run in the journal and starts the log, so no
// line the window logs in between can reach the journal before the start line.
void TScraper::StartRun() {
  JournalNotes notes;
  Report([this, &notes](RunFrontEnd& frontEnd) {
    inputs_ = setup_.continued ? StoredInputs(*setup_.continued) : frontEnd.ReadInputs();
    ReadSelection();
    notes = OpenInJournal();
    frontEnd.RunStarted(setup_.continued ? setup_.continued->logLines : std::vector<std::string>{});
  });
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

// The error pause: the error and pause lines, then the run suspends itself, arms the
// resume timer and waits at the pause point right after it until it is resumed. No pause
// point comes between the lines and the timer.
void TScraper::ErrorPause(const std::string& error) {
  Enter(RunState::ErrorPause);
  const std::string message = CutToCharacters(OneLine(error), kErrorMessageCharacters);
  HandOff([&message](RunFrontEnd& frontEnd) {
    frontEnd.AppendLine(LogLine("Ошибка: " + message));
    frontEnd.AppendLine(LogLine("Включаем паузу на 30 секунд"));
  });
  Suspend();
  Report([](RunFrontEnd& frontEnd) { frontEnd.StartResumeTimer(kErrorPause); });
}

// A continuation with a card list fetches its cards without record; every other run
// the card URLs of its listing phase, which become the journal's card list.
void TScraper::BetweenPhases() {
  ProgressBarPosition = 0;
  UpdateProgress();
  if (ContinuesCardList()) {
    CardsToFetch cards = CardsWithoutRecord(*setup_.continued);
    lists_.PendingUrls = std::move(cards.urls);
    cardPositions_ = std::move(cards.positions);
    earlierRecords_ = EarlierRecords(setup_.continued->records);
    return;
  }
  lists_.PendingUrls.assign(lists_.CardUrls.begin(), lists_.CardUrls.end());
  if (inputs_.testExport && lists_.PendingUrls.size() > kTestExportCards) {
    lists_.PendingUrls.resize(kTestExportCards);
  }
  lists_.CardUrls.clear();
  cardPositions_.resize(lists_.PendingUrls.size());
  std::iota(cardPositions_.begin(), cardPositions_.end(), 0);
  Journal([this](RunJournal& journal) {
    return journal.CardListReady({lists_.PendingUrls.begin(), lists_.PendingUrls.end()});
  });
}

RunEnd TScraper::CardPhase() {
  std::unique_ptr<ResultsWorkbook> book;
  const PhaseEnd cards = Guarded([this, &book] {
    book = setup_.workbook([this](const std::string& text) { LogWorkbookLine(text); });
    if (!book) throw std::runtime_error("файл результатов не создан");
    book->Open();
    const PhaseEnd::Reason reason = CardLoop(*book);
    earlierRecords_.WriteBefore(EarlierRecords::kAll, *book);  // also after a stop
    return reason;
  });
  NoteEnd(cards);
  if (cards.reason == PhaseEnd::Failed) ErrorPause(cards.error);
  if (cards.reason != PhaseEnd::Stopped) {
    LogLostPages();
    AddLogLine("Сбор данных завершен");
  }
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
  Journal([&](RunJournal& journal) { return journal.RecordFetched(position, record, Now()); });
  earlierRecords_.WriteBefore(position, book);
  book.WriteRow(record);
}

void TScraper::CloseWorkbook(ResultsWorkbook* book) {
  if (AnyCardParsed) AddLogLine("Открываем файл с результатами");
  if (book != nullptr) {
    const std::filesystem::path file = book->Finish(AnyCardParsed);
    if (!file.empty()) Report([&file](RunFrontEnd& frontEnd) { frontEnd.ShowResults(file); });
  }
  ProgressBarPosition = 0;
  UpdateProgress();
}

// Once in a run, when a listing page or a card failed for good.
void TScraper::LogLostPages() {
  if (lostPagesLogged_ || (failedListingPages_ == 0 && failedCards_ == 0)) return;
  lostPagesLogged_ = true;
  AddLogLine("Не удалось загрузить страниц каталога: " + std::to_string(failedListingPages_) +
             ", карточек: " + std::to_string(failedCards_));
}

// ---- The fetch loop ----

// Passes of a start step, a collect step, the done test and a sleep. The stop request
// ends the loop at the top of a pass (the running workers are told to terminate) or
// inside a step (they are not).
TScraper::PhaseEnd::Reason TScraper::FetchLoop(const Phase& phase) {
  bool done = false;
  while (!StopRequested() && !done) {
    if (StartStep(phase) == Step::Stopped) return PhaseEnd::Stopped;
    if (CollectStep(phase) == Step::Stopped) return PhaseEnd::Stopped;
    done = phase.workers.RunningCount() == 0 && phase.workers.FinishedCount() == 0 &&
           lists_.PendingUrls.empty();
    LoopSleep();
  }
  if (done) return PhaseEnd::Done;
  phase.workers.TerminateAll();
  return PhaseEnd::Stopped;
}

// The next URL goes to a new worker when the phase has room for one.
TScraper::Step TScraper::StartStep(const Phase& phase) {
  std::size_t busy = phase.workers.RunningCount();
  if (phase.collectBeforeStart) busy += phase.workers.FinishedCount();
  if (busy >= phase.mostRunning || lists_.PendingUrls.empty()) {
    return Step::Continue;
  }
  const std::string next = std::move(lists_.PendingUrls.front());
  lists_.PendingUrls.pop_front();
  phase.progressOnTake();
  UpdateProgress();
  if (TrimControls(next).empty()) return Step::Continue;  // a blank URL is dropped
  if (StopRequested()) return Step::Stopped;
  phase.workers.StartFetch(next);
  LoopSleep();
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

// ---- Reports and pause points ----

void TScraper::Report(const std::function<void(RunFrontEnd&)>& call) {
  HandOff(call);
  PausePoint();
}

void TScraper::HandOff(const std::function<void(RunFrontEnd&)>& call) {
  RunFrontEnd& frontEnd = *setup_.frontEnd;
  const bool handed = HandQuietly([&call, &frontEnd] {
    try {
      call(frontEnd);
    } catch (const std::exception&) {
      throw;
    } catch (...) {
      throw std::runtime_error("неизвестная ошибка");  // so that a phase reports it too
    }
  });
  if (!handed) throw RunAbandoned();
}

bool TScraper::HandQuietly(const std::function<void()>& callback) {
  if (!runEnded_.stop_requested() &&
      setup_.handOff->InvokeAndWait(callback, runEnded_.get_token())) {
    return true;
  }
  Abandon();  // the window has let go of its hand-off: the program is quitting
  return false;
}

void TScraper::AddLogLine(const std::string& text) {
  Report([&text](RunFrontEnd& frontEnd) { frontEnd.AppendLine(LogLine(text)); });
}

void TScraper::UpdateProgress() {
  Report([position = ProgressBarPosition, maximum = ProgressBarMax](RunFrontEnd& frontEnd) {
    frontEnd.UpdateProgress(position, maximum);
  });
}

void TScraper::LogWorkbookLine(const std::string& text) {
  // Called from inside the workbook, which must not be unwound: an abandoned run is
  // noticed at the run's next pause point instead.
  RunFrontEnd& frontEnd = *setup_.frontEnd;
  if (HandQuietly([&frontEnd, &text] { frontEnd.AppendLine(LogLine(text)); })) {
    WaitWhileSuspended();
  }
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
  start.startedAt = Now();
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
  return setup_.journal->RunEnded(how, Now());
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

void TScraper::LoopSleep() {
  {
    const auto until = std::chrono::steady_clock::now() + setup_.timings.loopSleep;
    MutexLock lock(gateMutex_);
    while (!abandoned_ && WokenBefore(until)) {
    }
  }
  PausePoint();
}

bool TScraper::WokenBefore(std::chrono::steady_clock::time_point until) const {
  return gate_.wait_until(gateMutex_, until) == std::cv_status::no_timeout;
}
