// The page fetch worker: downloads one page over HTTPS on a thread of its own, retrying
// until the body holds "</html>" or the attempts are used up, logs each failed attempt
// in its run's log, and then registers its outcome with its registry (the
// pool, which moves it from RunningList to FinishedList under FetchListsLock).
//
// Threads: made from one WorkerSetup and started once by its owner (the pool), whose
// thread also calls Terminate() and destroys it. Everything else happens on the worker's
// own thread: the HTTPS client is created, used and destroyed there, and the outcome is
// built there and handed over once, at the registration.
//
// Ownership: the owner holds the worker; destroying it sets the stop request and waits
// for its thread. The set-up's log and registry must outlive it.
//
// Attempts and pauses: as fetch/retry_rules.h says (a 404 or 410 is tried three times;
// a Retry-After sets the pause before the next attempt); the last failed attempt is
// followed by its pause and then the final wait.
//
// Stop request: seen before the first attempt and after a fetched page (the worker ends
// without registering), and in the final wait after the last failed attempt (cut short;
// the worker registers). A retry pause, or a Retry-After wait, is not shortened by it.
//
// Run end: once `runEnded` is requested the worker writes no more log lines and makes no
// further attempt; its pauses and waits end at once and a transfer under way is aborted,
// so its thread ends promptly; it does not register then (nobody collects it any more).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "fetch/fetch_outcome.h"
#include "fetch/fetch_worker.h"

class HttpsGet;

class TScrapingThread final : public FetchWorker {
 public:
  // The program's WorkerFactory.
  static std::unique_ptr<FetchWorker> Create(WorkerSetup setup);

  explicit TScrapingThread(WorkerSetup setup);
  ~TScrapingThread() override;

  TScrapingThread(const TScrapingThread&) = delete;
  TScrapingThread& operator=(const TScrapingThread&) = delete;

  void Start() override;
  void Terminate() override;

  const std::string& url() const { return setup_.url; }

 private:
  void Execute(std::stop_token stop);
  // The attempts: false when the worker ends without registering.
  bool FetchPage(HttpsGet& client, std::stop_token stop, FetchOutcome& outcome);
  struct Failure {
    std::string message;
    std::optional<std::chrono::seconds> retryAfter;  // the wait the server asked for
  };
  // One GET: true when the page is complete; else `failure` says why.
  bool Attempt(HttpsGet& client, FetchOutcome& outcome, Failure& failure);
  // A failure outside the attempts' own handling: no log line, no further attempt.
  void Fallback(const std::string& message, std::stop_token stop, FetchOutcome& outcome);
  void AddLogLine(const std::string& text);
  std::string FailureText(const std::string& message) const;
  bool RunEnded() const { return setup_.runEnded.stop_requested(); }

  const WorkerSetup setup_;
  long lastStatus_ = 0;    // of the last response received; the worker's thread only
  std::stop_source stop_;  // the stop request; may be set before Start()
  std::jthread thread_;
};
