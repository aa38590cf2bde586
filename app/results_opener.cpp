#include "app/results_opener.h"

#include <memory>

#include "app/desktop_opener.h"
#include "base/interruptible_wait.h"
#include "base/thread_safety.h"

namespace {

constexpr std::chrono::milliseconds kPoll{20};

struct SharedOpener {
  Mutex mutex;
  DesktopOpener opener GUARDED_BY(mutex);
  explicit SharedOpener(std::string program) : opener(std::move(program)) {}
};

}  // namespace

ResultsOpener DesktopResultsOpener(std::string program, std::chrono::milliseconds wait) {
  auto shared = std::make_shared<SharedOpener>(std::move(program));
  return [shared, wait](const std::filesystem::path& file, std::stop_token abandon) {
    MutexLock lock(shared->mutex);
    DesktopOpener& opener = shared->opener;
    opener.Start(file);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (opener.Poll() == DesktopOpener::Status::Running &&
           std::chrono::steady_clock::now() < until && WaitUnlessStopped(kPoll, abandon)) {
    }
    return opener.Poll() != DesktopOpener::Status::Failed;
  };
}
