// In-process stand-ins for the page fetch workers, for fast tests of the pool and of the
// run's phases: no network, no TLS, no threads of their own. A fake's fetch ends with the
// page set for its URL (result 1, "успешно"), with the failure set for it (result -1), or,
// for a URL without either, with "ERROR_Not Found" (result -1, status 404).
//
// By default a fake ends its fetch inside Start(), on the caller's thread, so a run's pass
// starts and collects the same worker and the order of events is fixed; a failing one
// first logs one failed attempt ("<status> для <url>") in the run's log, as a real
// worker with one attempt does. A held URL's fake waits instead until the test releases
// it (from any thread); it then registers as the real worker would: not at all when its
// run has ended, nor after a stop request when the page was fetched.
//
// Threads: every member may be called from any thread. Ownership: the factory's fakes
// share this object's records, which stay valid while any fake lives.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fetch/fetch_worker.h"

class FakeWorkers {
 public:
  FakeWorkers();

  // Makes fakes that report to this object.
  WorkerFactory Factory();

  void SetPage(const std::string& url, std::string html);
  // Every page of `site` (by request target) at `baseUrl` followed by its target.
  void SetPages(const std::string& baseUrl, const std::map<std::string, std::string>& site);
  void SetFailure(const std::string& url, std::string statusText);
  // Fakes for `url` started from now on wait for Release.
  void Hold(const std::string& url);
  // Ends the fetch of the oldest waiting fake for `url`; false when none waits.
  bool Release(const std::string& url);
  // Fakes for `url` made from now on end late: destroying one waits until ReleaseEnds (at
  // most 10 s), as a worker whose thread is slow to end.
  void EndLate(const std::string& url);
  void ReleaseEnds();

  // The URLs of the fakes started so far, in start order, and when each one started.
  std::vector<std::string> Started() const;
  std::vector<std::chrono::steady_clock::time_point> StartTimes() const;
  // The URLs of the fakes told to terminate, in that order (repeats included).
  std::vector<std::string> Terminated() const;
  // Fakes made and not yet destroyed.
  std::size_t Alive() const;
  // Waits until `count` fakes have started; false when `bound` passed first.
  bool WaitForStarts(std::size_t count, std::chrono::milliseconds bound) const;

  struct Records;

 private:
  std::shared_ptr<Records> records_;
};
