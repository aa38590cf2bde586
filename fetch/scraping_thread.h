// The page fetch worker: downloads one page over HTTPS on a thread of its own, retrying
// until the body holds "</html>" or the attempts are used up, logs each failed attempt
// through the window hand-off, and then moves itself from RunningList to FinishedList
// under FetchListsLock.
//
// Threads: the creator (the run) sets the public set-up fields, then calls Start() once.
// From then on it touches the worker only through the lists under FetchListsLock, and
// reads result, html, url and statusText only after it has taken the worker out of
// FinishedList; those fields are final then. Terminate() may be called from any thread.
//
// Ownership: workers are held by shared_ptr, in the lists and by the creator. The worker
// keeps the lock and the lists alive through its own references, so they stay valid while
// its thread runs even when the run has dropped them; as its thread ends, the worker drops
// those references (FetchListsLock, RunningList and FinishedList are empty then), so no
// reference cycle outlives it. The destructor asks the thread to stop and waits for it;
// when the worker's own thread drops the last reference, the thread is let go instead.
//
// Run end: once `runEnded` is requested (the run has ended, or the program quits) the
// worker writes no more log lines and makes no further attempt; its pauses and waits end
// at once and a transfer under way is aborted, so its thread ends promptly; it does not
// register in FinishedList then (nobody collects it any more).
#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "base/hand_off.h"
#include "base/log_memo.h"
#include "fetch/fetch_config.h"

class HttpsGet;
class TScrapingThread;
using WorkerList = std::vector<std::shared_ptr<TScrapingThread>>;

class TScrapingThread : public std::enable_shared_from_this<TScrapingThread> {
 public:
  // A new worker, not started: empty CustomHeaders, result 0, empty strings.
  static std::shared_ptr<TScrapingThread> Create(FetchConfig config);
  ~TScrapingThread();

  TScrapingThread(const TScrapingThread&) = delete;
  TScrapingThread& operator=(const TScrapingThread&) = delete;

  // Set up by the creator before Start().
  std::vector<std::string> CustomHeaders;  // complete header lines, sent after the client's own
  std::shared_ptr<std::mutex> FetchListsLock;
  std::shared_ptr<WorkerList> RunningList;
  std::shared_ptr<WorkerList> FinishedList;
  std::string url;                 // fetched exactly as given
  LogMemo* LogsMemo = nullptr;     // the window's memo, used on the window thread only
  WindowHandOff* HandOff = nullptr;
  std::stop_token runEnded;

  // Starts the thread. Call once.
  void Start();
  // Sets the stop request, read at the points the worker checks it. No effect once the
  // worker is registered in FinishedList.
  void Terminate();

  // Outcome, final once the worker is in FinishedList.
  int result = 0;           // 1: page complete; -1: failed; 0: not ended
  std::string html;         // the response body, byte for byte
  std::string statusText;   // "успешно", or "ERROR_" and the reason of the last failure
  std::string proxy;        // the first line of proxy.txt as this worker read it

 private:
  explicit TScrapingThread(FetchConfig config);
  void Execute(std::stop_token stop);
  // Steps 5 to 7: false when the worker ends without registering.
  bool FetchPage(HttpsGet& client, std::stop_token stop);
  bool Attempt(HttpsGet& client, std::string& failure);
  void Fallback(const std::string& message, std::stop_token stop);
  void AddLogLine(const std::string& text);
  void Register();
  std::string FailureText(const std::string& message) const;

  FetchConfig config_;
  long lastStatus_ = 0;  // of the last response received
  std::stop_source stop_;  // the stop request; may be set before Start()
  std::jthread thread_;
};
