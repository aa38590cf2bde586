/*
 * Runs one page fetch from start to finish on the worker's own thread. Execute reads the proxy
 * file, makes the HTTPS client and hands it to FetchPage, which repeats Attempt until a page is
 * complete or the retry rules call the attempt the last. The bool that comes back decides whether
 * the outcome is registered; an exception goes through Fallback instead and asks for registration
 * too. The worker's stop request and the run's end are separate signals, and each wait names those
 * that may cut it short.
 */
#include "fetch/scraping_thread.h"

#include <exception>
#include <utility>

#include "base/interruptible_wait.h"
#include "fetch/https_get.h"
#include "fetch/proxy_file.h"
#include "fetch/retry_rules.h"

namespace {

// Searched for letter by letter, so an upper-case end tag does not match.
const char* const kPageEnd = "</html>";

}  // namespace

std::unique_ptr<FetchWorker> TScrapingThread::Create(WorkerSetup setup) {
  return std::make_unique<TScrapingThread>(std::move(setup));
}

TScrapingThread::TScrapingThread(WorkerSetup setup) : setup_(std::move(setup)) {}

// Execute watches stop_, not the std::jthread's own token, so the request must be made here;
// thread_ is the last member and is joined before the others go.
TScrapingThread::~TScrapingThread() { stop_.request_stop(); }  // the thread is joined after

void TScrapingThread::Start() {
  thread_ = std::jthread([this] { Execute(stop_.get_token()); });
}

void TScrapingThread::Terminate() { stop_.request_stop(); }

void TScrapingThread::Execute(std::stop_token stop) {
  FetchOutcome outcome;
  outcome.url = setup_.url;
  bool registers = false;
  std::unique_ptr<HttpsGet> client;
  try {
    const ProxySetting proxySetting = ReadProxyFile(setup_.config.proxyFile);
    outcome.proxy = proxySetting.firstLine;
    client =
        std::make_unique<HttpsGet>(setup_.config, proxySetting.Address(), setup_.CustomHeaders);
    registers = FetchPage(*client, stop, outcome);
  } catch (const std::exception& failure) {
    Fallback(failure.what(), stop, outcome);
    registers = true;
  } catch (...) {
    Fallback("", stop, outcome);
    registers = true;
  }
  if (registers && !RunEnded() && setup_.registry != nullptr) {
    setup_.registry->RegisterFinished(*this, std::move(outcome));
  }
  client.reset();
}

bool TScrapingThread::FetchPage(HttpsGet& client, std::stop_token stop, FetchOutcome& outcome) {
  if (stop.stop_requested() || RunEnded()) return false;
  const FetchTimings& timings = setup_.config.timings;
  for (int attempt = 1;; ++attempt) {
    Failure failure;
    if (Attempt(client, outcome, failure)) {
      if (stop.stop_requested()) return false;
      outcome.result = 1;
      outcome.statusText = "успешно";
      return true;
    }
    // A transfer aborted by the run's end is no failure of the page: leave before a status or log
    // line is made of it.
    if (RunEnded()) return false;
    outcome.result = -1;
    outcome.statusText = "ERROR_" + FailureText(failure.message);
    AddLogLine(outcome.statusText + " для " + setup_.url);
    const bool last = IsLastAttempt(attempt, outcome.httpStatus, timings);
    const auto pause = PauseAfterFailure(last, failure.retryAfter, timings);
    if (!WaitUnlessStopped(pause, setup_.runEnded)) return false;
    if (last) break;
  }
  WaitUnlessStopped(timings.finalWait, stop, setup_.runEnded);
  return true;
}

bool TScrapingThread::Attempt(HttpsGet& client, FetchOutcome& outcome, Failure& failure) {
  HttpsGetOutcome got = client.Get(setup_.url, setup_.runEnded);
  outcome.httpStatus = got.status;
  // Kept across attempts: after a 503, an attempt with no response and an empty message sets
  // httpStatus to 0 but reads "ERROR_503".
  if (got.status != 0) lastStatus_ = got.status;
  const bool bodyEnds = got.body.find(kPageEnd) != std::string::npos;
  // A body cut short counts when it holds the page end anyway.
  if (!got.completed && !(got.CutShortMayCount() && bodyEnds)) {
    failure = {std::move(got.failure), got.retryAfter};
    return false;
  }
  // Stored before the page end is judged, so a broken page's text stays in the outcome unless a
  // later attempt replaces it.
  outcome.html = std::move(got.body);
  if (!bodyEnds) {
    failure.message = "Broken";
    return false;
  }
  return true;
}

// Called from Execute's handlers, where a further exception would leave the thread function and
// end the program; hence the try block around the text and the wait.
void TScrapingThread::Fallback(const std::string& message, std::stop_token stop,
                               FetchOutcome& outcome) {
  outcome.result = -1;
  try {
    outcome.statusText = "ERROR_" + FailureText(message);
    WaitUnlessStopped(setup_.config.timings.finalWait, stop, setup_.runEnded);
  } catch (...) {
    outcome.statusText = "ERROR_";  // out of memory or threads: register all the same
  }
}

std::string TScrapingThread::FailureText(const std::string& message) const {
  return message.empty() ? std::to_string(lastStatus_) : message;
}

void TScrapingThread::AddLogLine(const std::string& text) {
  if (setup_.LogsMemo == nullptr || RunEnded()) return;
  setup_.LogsMemo->Add(text);
}
