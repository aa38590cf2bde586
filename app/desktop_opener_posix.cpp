// DesktopOpener on POSIX: posix_spawnp and waitpid(WNOHANG).
#include "app/desktop_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace {

// Default handling and no blocked signal for the child, and no descriptor beyond 0, 1, 2.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawnattr_init(&attributes_);
    sigset_t all, none;
    // A signal that is ignored stays ignored across exec, so without this the opener would inherit
    // the ignored SIGXFSZ of FailWritesPastFileSizeLimit.
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    // Without these flags the two signal sets above would have no effect.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// True when `child` has ended (and is reaped); `exitedWithZero` tells how.
bool Ended(pid_t child, bool& exitedWithZero) {
  int status = 0;
  pid_t result;
  do {
    // WNOHANG makes waitpid return 0 at once while the child runs; only an interrupted call is
    // repeated.
    result = ::waitpid(child, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  // After an error such as ECHILD `status` tells nothing, so `result` is tested first and the
  // child counts as ended without success.
  exitedWithZero = result == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;  // ended, or not ours to wait for any more
}

}  // namespace

DesktopOpener::DesktopOpener(std::string program) : program_(std::move(program)) {}

DesktopOpener::~DesktopOpener() {
  Poll();
  if (child_ > 0) leftRunning_.push_back(child_);
  ReapEnded();
}

void DesktopOpener::Start(const std::filesystem::path& file) {
  // Poll has just reaped the opener if it ended. Otherwise its id moves to `leftRunning_`, so that
  // a later Start or the destructor can still reap it.
  if (Poll() == Status::Running) leftRunning_.push_back(child_);
  child_ = -1;
  ReapEnded();
  const SpawnSettings settings;
  std::string program = program_;
  std::string argument = file.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = -1;
  // posix_spawnp returns the error number itself, so any value but 0 is a failure; `child_` is
  // then still -1 and Poll goes on answering Failed.
  if (posix_spawnp(&child, program.c_str(), settings.actions(), settings.attributes(), argv,
                   environ) != 0) {
    status_ = Status::Failed;
    return;
  }
  child_ = child;
  status_ = Status::Running;
}

DesktopOpener::Status DesktopOpener::Poll() {
  bool exitedWithZero = false;
  if (child_ > 0 && Ended(child_, exitedWithZero)) {
    // The id is dropped once reaped, since the system may give it to another process; `status_`
    // keeps the result for later calls.
    child_ = -1;
    status_ = exitedWithZero ? Status::Opened : Status::Failed;
  }
  return status_;
}

void DesktopOpener::ReapEnded() {
  bool ignored = false;
  std::erase_if(leftRunning_, [&ignored](int child) { return Ended(child, ignored); });
}
