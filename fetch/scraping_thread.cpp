#include "fetch/scraping_thread.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/interruptible_wait.h"
#include "base/log_timestamp.h"
#include "fetch/https_get.h"
#include "fetch/proxy_file.h"
#include "text/log_text.h"

namespace {

const char* const kPageEnd = "</html>";

// Taking the references as arguments lets them die here, after the worker is done with
// itself: the last of them may destroy the worker.
void DropReferences(std::shared_ptr<std::mutex>, std::shared_ptr<WorkerList>,
                    std::shared_ptr<WorkerList>) {}

}  // namespace

std::shared_ptr<TScrapingThread> TScrapingThread::Create(FetchConfig config) {
  return std::shared_ptr<TScrapingThread>(new TScrapingThread(std::move(config)));
}

TScrapingThread::TScrapingThread(FetchConfig config) : config_(std::move(config)) {}

TScrapingThread::~TScrapingThread() {
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // the thread's last act dropped the last reference
    return;
  }
  stop_.request_stop();
}

void TScrapingThread::Start() {
  thread_ = std::jthread([this] {
    Execute(stop_.get_token());
    DropReferences(std::move(FetchListsLock), std::move(RunningList), std::move(FinishedList));
  });
}

void TScrapingThread::Terminate() { stop_.request_stop(); }

void TScrapingThread::Execute(std::stop_token stop) {
  bool registers = false;
  std::unique_ptr<HttpsGet> client;
  try {
    const ProxySetting proxySetting = ReadProxyFile(config_.proxyFile);
    proxy = proxySetting.firstLine;
    client = std::make_unique<HttpsGet>(config_, proxySetting.Address(), CustomHeaders);
    // `result` is 0 from creation: a worker is started once and never restarted.
    registers = FetchPage(*client, stop);
  } catch (const std::exception& failure) {
    Fallback(failure.what(), stop);
    registers = true;
  } catch (...) {
    Fallback("", stop);
    registers = true;
  }
  if (registers && !runEnded.stop_requested()) Register();
  client.reset();
}

bool TScrapingThread::FetchPage(HttpsGet& client, std::stop_token stop) {
  html.clear();
  if (stop.stop_requested() || runEnded.stop_requested()) return false;
  const int attempts = std::max(1, config_.timings.attempts);
  bool lastFailed = true;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    std::string failure;
    if (Attempt(client, failure)) {
      if (stop.stop_requested()) return false;
      lastFailed = false;
      break;
    }
    if (runEnded.stop_requested()) return false;
    result = -1;
    statusText = "ERROR_" + FailureText(failure);
    AddLogLine(statusText + " для " + url);
    if (!WaitUnlessStopped(config_.timings.retryPause, runEnded)) return false;
  }
  if (lastFailed) {
    result = -1;
    WaitUnlessStopped(config_.timings.finalWait, stop, runEnded);
  } else {
    result = 1;
    statusText = "успешно";
  }
  return true;
}

bool TScrapingThread::Attempt(HttpsGet& client, std::string& failure) {
  HttpsGetOutcome outcome = client.Get(url, runEnded);
  if (outcome.status != 0) lastStatus_ = outcome.status;
  const bool bodyEnds = outcome.body.find(kPageEnd) != std::string::npos;
  // A body cut short counts when it holds the page end anyway.
  if (!outcome.completed && !(outcome.truncated && bodyEnds)) {
    failure = std::move(outcome.failure);
    return false;
  }
  html = std::move(outcome.body);
  if (!bodyEnds) {
    failure = "Broken";
    return false;
  }
  return true;
}

void TScrapingThread::Fallback(const std::string& message, std::stop_token stop) {
  result = -1;
  try {
    statusText = "ERROR_" + FailureText(message);
    WaitUnlessStopped(config_.timings.finalWait, stop, runEnded);
  } catch (...) {
    statusText = "ERROR_";  // out of memory or threads: register all the same
  }
}

std::string TScrapingThread::FailureText(const std::string& message) const {
  return message.empty() ? std::to_string(lastStatus_) : message;
}

void TScrapingThread::AddLogLine(const std::string& text) {
  if (HandOff == nullptr || LogsMemo == nullptr) return;
  const std::string line = OneLine(text);
  LogMemo* memo = LogsMemo;
  HandOff->InvokeAndWait([memo, &line] { memo->AppendLine(FormatLogTimestamp() + ": " + line); },
                         runEnded);
}

void TScrapingThread::Register() {
  if (!FetchListsLock || !RunningList || !FinishedList) return;
  try {
    std::lock_guard guard(*FetchListsLock);
    auto self = shared_from_this();
    FinishedList->push_back(self);
    const auto it = std::find_if(RunningList->begin(), RunningList->end(),
                                 [this](const auto& worker) { return worker.get() == this; });
    if (it != RunningList->end()) RunningList->erase(it);
  } catch (...) {
    // Being destroyed (no owner left), or out of memory: nobody can collect it.
  }
}
