#include "scraper/scraper.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "base/log_timestamp.h"
#include "scraper/card_parser.h"
#include "scraper/log_file.h"
#include "scraper/tick_counter.h"
#include "text/log_text.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace {

// Unwinds the run's thread when the run is abandoned (the program quits). It is not a
// std::exception, and every error handler of the run lets it pass.
struct RunAbandoned {};

constexpr std::size_t kTestExportCards = 5;
constexpr int kErrorPauseMs = 30000;
constexpr std::size_t kErrorMessageCharacters = 200;
constexpr std::size_t kErrorPrefixCharacters = 6;  // "ERROR_"

std::string ErrorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return std::string("ERROR_") + e.what();
  } catch (...) {
    return "ERROR_неизвестная ошибка";
  }
}

}  // namespace

// How the two phases differ inside the fetch loop.
struct TScraper::Phase {
  std::size_t mostRunning;
  WorkerPool& workers;
  void (TScraper::*progressOnTake)();
  void (TScraper::*pageStep)(const std::string& page, const std::string& pageUrl);
};

std::shared_ptr<TScraper> TScraper::Create(RunSetup setup) {
  return std::shared_ptr<TScraper>(new TScraper(std::move(setup)));
}

TScraper::TScraper(RunSetup setup)
    : setup_(std::move(setup)),
      Limit(setup_.Limit),
      listingWorkers_(setup_.workers, WorkerTemplate(), runEnded_.get_token()),
      cardWorkers_(setup_.workers, WorkerTemplate(), runEnded_.get_token()) {}

WorkerSetup TScraper::WorkerTemplate() const {
  WorkerSetup common;
  common.config = setup_.fetch;
  common.LogsMemo = setup_.view;
  common.handOff = setup_.handOff;
  return common;
}

TScraper::~TScraper() {
  if (thread_.joinable()) thread_.join();
}

// ---- Run control (any thread) ----

void TScraper::Resume() {
  std::lock_guard lock(gateMutex_);
  suspended_ = false;
  if (!started_) {
    started_ = true;
    thread_ = std::thread([this] { ThreadBody(); });
  }
  gate_.notify_all();
}

void TScraper::Suspend() {
  std::lock_guard lock(gateMutex_);
  suspended_ = true;
}

void TScraper::Terminate() { stop_.request_stop(); }

bool TScraper::Suspended() const {
  std::lock_guard lock(gateMutex_);
  return suspended_;
}

bool TScraper::Finished() const { return finished_.load(); }

void TScraper::Abandon() {
  stop_.request_stop();
  runEnded_.request_stop();
  std::lock_guard lock(gateMutex_);
  abandoned_ = true;
  gate_.notify_all();
}

// ---- The run's thread ----

void TScraper::ThreadBody() {
  try {
    Execute();
  } catch (const RunAbandoned&) {
    // The program is quitting: nothing more is shown or written.
  } catch (...) {
    // Execute handles its own errors; nothing may leave the thread.
  }
  // Workers go quiet before the window can see the run finished and start another,
  // so a later run's log never holds this run's lines.
  runEnded_.request_stop();
  finished_.store(true);
  listingWorkers_.Reap();
  cardWorkers_.Reap();
}

void TScraper::Execute() {
  try {
    CursorHourGlass = true;
    Hand(&TScraper::SetRunningState);
    RunPhases();
  } catch (const RunAbandoned&) {
    throw;
  } catch (...) {
    // A failure of the window's callbacks outside the phases' own handlers: the run
    // still ends as every run does.
  }
  CursorHourGlass = false;
  Hand(&TScraper::SetRunningState);
}

void TScraper::RunPhases() {
  LogMessageText = "Подключаемся к сайту...";
  Hand(&TScraper::AddLogLine);
  ReadSelection();
  if (ListingPhase()) return;
  BetweenPhases();
  if (lists_.PendingUrls.empty()) return;
  CardPhase();
}

void TScraper::ReadSelection() {
  if (!HandQuietly([this] { ReadInputs(); })) throw RunAbandoned();
  PausePoint();
  const std::string wholeCatalog = setup_.baseUrl + "/producers";
  for (const std::optional<std::string>& item : selection_) {
    if (!item) continue;  // an item without a URL is skipped
    const std::string listingUrl = *item == "0" ? wholeCatalog : *item;
    lists_.PendingUrls.push_back(listingUrl);
    lists_.SeenListingUrls.Append(listingUrl);
    if (listingUrl == wholeCatalog) break;
  }
}

bool TScraper::ListingPhase() {
  try {
    ProgressBarPosition = 0;
    const Phase listing{static_cast<std::size_t>(std::max(Limit, 1)), listingWorkers_,
                        &TScraper::ListingProgress, &TScraper::ListingPageStep};
    return FetchLoop(listing) == LoopEnd::Stopped;
  } catch (const RunAbandoned&) {
    throw;
  } catch (...) {
    result = ErrorText(std::current_exception());
    Hand(&TScraper::ShowRunResult);
    return false;  // the run goes on with the cards found so far
  }
}

void TScraper::BetweenPhases() {
  ProgressBarPosition = 0;
  Hand(&TScraper::UpdateProgress);
  lists_.PendingUrls.assign(lists_.CardUrls.begin(), lists_.CardUrls.end());
  if (testExport_ && lists_.PendingUrls.size() > kTestExportCards) {
    lists_.PendingUrls.resize(kTestExportCards);
  }
  lists_.CardUrls.clear();
}

void TScraper::CardPhase() {
  std::unique_ptr<ResultsWorkbook> book;
  std::exception_ptr reportFailure;  // a failure of the error report itself
  try {
    try {
      book = setup_.workbook([this](const std::string& text) { LogWorkbookLine(text); });
      if (!book) throw std::runtime_error("файл результатов не создан");
      CardLoop(*book);
    } catch (const RunAbandoned&) {
      throw;
    } catch (...) {
      result = ErrorText(std::current_exception());
      Hand(&TScraper::ShowRunResult);
      result = "ok";
      Hand(&TScraper::ShowRunResult);
    }
  } catch (const RunAbandoned&) {
    throw;
  } catch (...) {
    reportFailure = std::current_exception();
  }
  workbook_ = nullptr;
  FinishCardPhase(book.get());
  if (reportFailure) std::rethrow_exception(reportFailure);
}

void TScraper::CardLoop(ResultsWorkbook& book) {
  workbook_ = &book;
  book.Open();
  ProgressBarPosition = 0;
  ProgressBarMax = static_cast<std::int32_t>(lists_.PendingUrls.size());
  const Phase cards{1, cardWorkers_, &TScraper::CardProgress, &TScraper::CardPageStep};
  if (FetchLoop(cards) == LoopEnd::Done) {
    result = "ok";
    Hand(&TScraper::ShowRunResult);
  }
}

void TScraper::FinishCardPhase(ResultsWorkbook* book) {
  if (AnyCardParsed) {
    LogMessageText = "Открываем файл с результатами";
    Hand(&TScraper::AddLogLine);
  }
  if (book) {
    const std::filesystem::path file = book->Finish(AnyCardParsed);
    if (!file.empty()) {
      RunView* view = setup_.view;
      if (!HandQuietly([view, &file] { view->ShowResults(file); })) throw RunAbandoned();
      PausePoint();
    }
  }
  ProgressBarPosition = 0;
  Hand(&TScraper::UpdateProgress);
}

// ---- The fetch loop ----

void TScraper::ListingProgress() {
  ProgressBarPosition = static_cast<std::int32_t>(lists_.SeenListingUrls.Count()) - 1;
  ProgressBarMax = lists_.ListingPageCount;
}

void TScraper::CardProgress() { ++ProgressBarPosition; }

void TScraper::ListingPageStep(const std::string& page, const std::string&) {
  LogMessageText = ReadListingPage(page, setup_.baseUrl, lists_);
  Hand(&TScraper::AddLogLine);
}

void TScraper::CardPageStep(const std::string& page, const std::string& pageUrl) {
  const ProducerRecord record = ParseProducerCard(page, pageUrl);
  AnyCardParsed = true;
  workbook_->WriteRow(record);
}

TScraper::LoopEnd TScraper::FetchLoop(const Phase& phase) {
  WorkerPool& workers = phase.workers;
  bool done = false;
  while (!StopRequested() && !done) {
    if (workers.RunningCount() < phase.mostRunning && !lists_.PendingUrls.empty()) {
      const std::string next = std::move(lists_.PendingUrls.front());
      lists_.PendingUrls.pop_front();
      (this->*phase.progressOnTake)();
      Hand(&TScraper::UpdateProgress);
      if (!TrimControls(next).empty()) {
        if (StopRequested()) return LoopEnd::Stopped;
        workers.StartFetch(next);
        LoopSleep();
      }
    }
    if (workers.FinishedCount() > 0) {
      if (StopRequested()) return LoopEnd::Stopped;
      CollectWorker(phase);
    }
    if (workers.RunningCount() == 0 && workers.FinishedCount() == 0 && lists_.PendingUrls.empty()) {
      done = true;
    }
    LoopSleep();
  }
  if (!done) {
    workers.TerminateAll();
    return LoopEnd::Stopped;
  }
  return LoopEnd::Done;
}

void TScraper::CollectWorker(const Phase& phase) {
  FetchOutcome fetched = *phase.workers.TakeFinished();  // its worker is gone now
  const std::string page = ReplaceInvalidUtf8(std::exchange(fetched.html, std::string()));
  LogMessageText = fetched.url + ": " + fetched.statusText;
  Hand(&TScraper::AddLogLine);
  if (fetched.result == 1) (this->*phase.pageStep)(page, fetched.url);
}

// ---- Hand-offs and pause points ----

void TScraper::Hand(void (TScraper::*callback)()) {
  if (!HandQuietly([this, callback] { (this->*callback)(); })) throw RunAbandoned();
  PausePoint();
}

bool TScraper::HandQuietly(const std::function<void()>& callback) {
  if (!runEnded_.stop_requested() && setup_.handOff->InvokeAndWait(callback, runEnded_.get_token())) {
    return true;
  }
  Abandon();  // the window has let go of its hand-off: the program is quitting
  return false;
}

void TScraper::PausePoint() {
  if (!WaitWhileSuspended()) throw RunAbandoned();
}

bool TScraper::WaitWhileSuspended() {
  std::unique_lock lock(gateMutex_);
  gate_.wait(lock, [this] { return !suspended_ || abandoned_; });
  return !abandoned_;
}

void TScraper::LoopSleep() {
  {
    std::unique_lock lock(gateMutex_);
    gate_.wait_for(lock, setup_.timings.loopSleep, [this] { return abandoned_; });
  }
  PausePoint();
}

void TScraper::LogWorkbookLine(const std::string& text) {
  // Called from inside the workbook, which must not be unwound: an abandoned run is
  // noticed at the run's next pause point instead.
  LogMessageText = text;
  if (HandQuietly([this] { AddLogLine(); })) WaitWhileSuspended();
}

// ---- The callbacks (window thread) ----

void TScraper::AddLogLine() {
  setup_.view->AppendLine(FormatLogTimestamp() + ": " + OneLine(LogMessageText));
}

void TScraper::UpdateProgress() {
  RunView& view = *setup_.view;
  const int maximum = std::max<std::int32_t>(ProgressBarMax, 0);
  view.SetProgressMax(maximum);
  view.SetProgressPosition(std::clamp<std::int32_t>(ProgressBarPosition, 0, maximum));
  const int position = view.ProgressPosition();
  const int shownMax = view.ProgressMax();
  view.SetProgressHint(std::to_string(position) + " из " + std::to_string(shownMax) +
                       ", осталось " + std::to_string(shownMax - position));
  view.ProcessEvents();
}

void TScraper::SetRunningState() {
  RunView& view = *setup_.view;
  if (CursorHourGlass) {
    view.ClearLog();
    view.AppendLine(FormatLogTimestamp() + ": Начинаем работу по выгрузке");
    view.SetCategoryListEnabled(false);
    view.SetTestExportEnabled(false);
    view.SetStartEnabled(false);
    return;
  }
  const std::filesystem::path file = LogFilePath(setup_.logDirectory, TickCount());
  view.AppendLine(FormatLogTimestamp() + ": Работа завершена, лог записан в " + file.string());
  if (std::optional<std::string> failure = WriteLogFile(file, view.LogLines())) {
    view.AppendLine(FormatLogTimestamp() + ": Не удалось записать лог в " + file.string() + ": " +
                    OneLine(*failure));
  }
  view.SetTestExportEnabled(true);
  view.SetCategoryListEnabled(true);
  view.SetStartEnabled(true);
}

void TScraper::ShowRunResult() {
  RunView& view = *setup_.view;
  if (result.find("ERROR") == std::string::npos) {
    view.AppendLine(FormatLogTimestamp() + ": Сбор данных завершен");
    return;
  }
  const std::string skipped = CutToCharacters(result, kErrorPrefixCharacters);
  const std::string message =
      CutToCharacters(OneLine(std::string_view(result).substr(skipped.size())), kErrorMessageCharacters);
  view.AppendLine(FormatLogTimestamp() + ": Ошибка: " + message);
  view.AppendLine(FormatLogTimestamp() + ": Включаем паузу на 30 секунд");
  StartResumeTimer();
  Suspend();
}

void TScraper::StartResumeTimer() { setup_.view->ArmResumeTimer(kErrorPauseMs); }

void TScraper::ReadInputs() {
  selection_ = setup_.view->SelectedListingUrls();
  testExport_ = setup_.view->TestExportChecked();
}
