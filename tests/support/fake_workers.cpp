/*
 * Scripts how page fetches end and records what was done with the workers. The fakes and
 * FakeWorkers share one Records object, whose mutex guards the scripted and the recorded data.
 * Start() notes the URL, then either finishes at once or parks the fake in the waiting list, from
 * which Release() takes it and finishes it on the releasing thread. Holds must be set before
 * Start(), late ends before the fake is made.
 */
#include "tests/support/fake_workers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>


class FakeWorker;

struct FakeWorkers::Records {
  mutable std::mutex mutex;
  mutable std::condition_variable started;
  std::map<std::string, std::string> pages;
  std::map<std::string, std::string> failures;
  std::set<std::string> held;
  std::set<std::string> endingLate;
  bool endsReleased = false;
  std::condition_variable endsChanged;
  std::vector<std::string> startedUrls;
  std::vector<std::chrono::steady_clock::time_point> startTimes;
  std::vector<std::string> terminatedUrls;
  std::vector<FakeWorker*> waiting;  // held fakes not yet released, oldest first
  std::size_t alive = 0;

  // Callers hold the mutex. A page wins over a failure, so SetPage after SetFailure for the same
  // URL gives result 1 although the failure entry is still there.
  FetchOutcome OutcomeFor(const std::string& url) const {
    FetchOutcome outcome;
    outcome.url = url;
    if (const auto page = pages.find(url); page != pages.end()) {
      outcome.result = 1;
      outcome.statusText = "успешно";
      outcome.html = page->second;
      outcome.httpStatus = 200;
    } else if (const auto failure = failures.find(url); failure != failures.end()) {
      outcome.result = -1;
      outcome.statusText = failure->second;
    } else {
      outcome.result = -1;
      outcome.statusText = "ERROR_Not Found";
      outcome.httpStatus = 404;
    }
    return outcome;
  }
};

// The records' mutex is held whenever a fake that another thread may release is touched,
// so a fake that is being released is never destroyed at the same time.
class FakeWorker final : public FetchWorker {
 public:
  FakeWorker(WorkerSetup setup, std::shared_ptr<FakeWorkers::Records> records)
      : setup_(std::move(setup)), records_(std::move(records)) {
    std::lock_guard lock(records_->mutex);
    ++records_->alive;
    endsLate_ = records_->endingLate.count(setup_.url) != 0;
  }

  ~FakeWorker() override {
    std::unique_lock lock(records_->mutex);
    // Taken out of the list first, so that Release() cannot find a pointer to a destroyed fake.
    std::erase(records_->waiting, this);
    if (endsLate_) {
      // The wait gives up the mutex, so other fakes and ReleaseEnds() can go on; Alive() still
      // counts this fake meanwhile.
      records_->endsChanged.wait_for(lock, std::chrono::seconds(10),
                                     [this] { return records_->endsReleased; });
    }
    --records_->alive;
  }

  void Start() override {
    FetchOutcome outcome;
    {
      std::lock_guard lock(records_->mutex);
      records_->startedUrls.push_back(setup_.url);
      records_->startTimes.push_back(std::chrono::steady_clock::now());
      records_->started.notify_all();
      // The start and the entry in the waiting list fall under one lock, so a test that saw the
      // start through WaitForStarts() can release the held fake at once.
      if (records_->held.count(setup_.url) != 0) {
        records_->waiting.push_back(this);
        return;
      }
      outcome = records_->OutcomeFor(setup_.url);
    }
    // Not waiting: only this thread, the owner's, touches the fake.
    if (outcome.result != 1) LogFailedAttempt(outcome.statusText);
    std::lock_guard lock(records_->mutex);
    FinishLocked(std::move(outcome));
  }

  void Terminate() override {
    std::lock_guard lock(records_->mutex);
    terminated_ = true;
    records_->terminatedUrls.push_back(setup_.url);
  }

  const std::string& Url() const { return setup_.url; }

  // Ends the fetch as the real worker would; the records' mutex is held.
  void FinishLocked(FetchOutcome outcome) {
    if (setup_.runEnded.stop_requested()) return;
    // A stop request drops only a fetched page: a terminated fake with result -1 still registers.
    if (outcome.result == 1 && terminated_) return;
    setup_.registry->RegisterFinished(*this, std::move(outcome));
  }

 private:
  // The log line of a failed attempt, as the real worker writes it.
  void LogFailedAttempt(const std::string& statusText) {
    if (setup_.LogsMemo == nullptr || setup_.runEnded.stop_requested()) return;
    setup_.LogsMemo->Add(statusText + " для " + setup_.url);
  }

  const WorkerSetup setup_;
  const std::shared_ptr<FakeWorkers::Records> records_;
  bool terminated_ = false;
  bool endsLate_ = false;
};

FakeWorkers::FakeWorkers() : records_(std::make_shared<Records>()) {}

WorkerFactory FakeWorkers::Factory() {
  // Captures the shared records, not this object, so the factory can outlive it.
  return [records = records_](WorkerSetup setup) -> std::unique_ptr<FetchWorker> {
    return std::make_unique<FakeWorker>(std::move(setup), records);
  };
}

void FakeWorkers::SetPage(const std::string& url, std::string html) {
  std::lock_guard lock(records_->mutex);
  records_->pages[url] = std::move(html);
}

void FakeWorkers::SetPages(const std::string& baseUrl,
                           const std::map<std::string, std::string>& site) {
  // SetPage() locks for each page; holding the mutex here as well would deadlock, as it is not
  // recursive.
  for (const auto& [target, html] : site) SetPage(baseUrl + target, html);
}

void FakeWorkers::SetFailure(const std::string& url, std::string statusText) {
  std::lock_guard lock(records_->mutex);
  // OutcomeFor() looks at pages first, so a page left here would hide the failure.
  records_->pages.erase(url);
  records_->failures[url] = std::move(statusText);
}

void FakeWorkers::Hold(const std::string& url) {
  std::lock_guard lock(records_->mutex);
  // The URL stays held after Release(), which ends one waiting fake per call.
  records_->held.insert(url);
}

bool FakeWorkers::Release(const std::string& url) {
  std::lock_guard lock(records_->mutex);
  auto& waiting = records_->waiting;
  const auto fake = std::find_if(waiting.begin(), waiting.end(),
                                 [&url](const FakeWorker* w) { return w->Url() == url; });
  if (fake == waiting.end()) return false;
  FakeWorker* released = *fake;
  waiting.erase(fake);
  // Registers with the mutex held, so the registry must not call back into this object from here.
  // The outcome is looked up now, so a page set after Start() counts.
  released->FinishLocked(records_->OutcomeFor(url));
  return true;
}

void FakeWorkers::EndLate(const std::string& url) {
  std::lock_guard lock(records_->mutex);
  records_->endingLate.insert(url);
}

void FakeWorkers::ReleaseEnds() {
  std::lock_guard lock(records_->mutex);
  // Never reset, so late-ending fakes destroyed afterwards do not wait either.
  records_->endsReleased = true;
  records_->endsChanged.notify_all();
}

std::vector<std::chrono::steady_clock::time_point> FakeWorkers::StartTimes() const {
  std::lock_guard lock(records_->mutex);
  return records_->startTimes;
}

std::vector<std::string> FakeWorkers::Started() const {
  std::lock_guard lock(records_->mutex);
  return records_->startedUrls;
}

std::vector<std::string> FakeWorkers::Terminated() const {
  std::lock_guard lock(records_->mutex);
  return records_->terminatedUrls;
}

std::size_t FakeWorkers::Alive() const {
  std::lock_guard lock(records_->mutex);
  return records_->alive;
}

// Counts starts since this object was made, repeats included; a count already reached returns at
// once.
bool FakeWorkers::WaitForStarts(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(records_->mutex);
  return records_->started.wait_for(lock, bound,
                                    [&] { return records_->startedUrls.size() >= count; });
}
