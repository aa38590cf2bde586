#include "app/results_opener.h"

#include <memory>
#include <mutex>

#include "app/desktop_opener.h"
#include "base/interruptible_wait.h"

namespace {

constexpr std::chrono::milliseconds kPoll{20};

struct SharedOpener {
  std::mutex mutex;
  DesktopOpener opener;
  explicit SharedOpener(std::string program) : opener(std::move(program)) {}
};

}  // namespace

ResultsOpener DesktopResultsOpener(std::string program, std::chrono::milliseconds wait) {
  auto shared = std::make_shared<SharedOpener>(std::move(program));
  return [shared, wait](const std::filesystem::path& file, std::stop_token abandon) {
    std::lock_guard lock(shared->mutex);
    DesktopOpener& opener = shared->opener;
    opener.Start(file);
    const auto until = std::chrono::steady_clock::now() + wait;
    while (opener.Poll() == DesktopOpener::Status::Running &&
           std::chrono::steady_clock::now() < until && WaitUnlessStopped(kPoll, abandon)) {
    }
    return opener.Poll() != DesktopOpener::Status::Failed;
  };
}
