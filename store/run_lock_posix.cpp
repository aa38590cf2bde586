/*
 * Holds a run's lock as an open descriptor with an flock on it; -1 means the object holds nothing.
 * TryAcquire opens, locks, and then checks that the name still leads to the file it locked. The
 * two methods that end a run change the name first and close afterwards, so whoever gets the lock
 * next on the old file fails that check and opens a new one.
 */
#include "store/run_lock.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace {

// A holder that ends its run removes the file while it still holds the lock; whoever
// locked the removed file then tries again on a new one.
constexpr int kAttempts = 3;

std::string ErrorText(const std::filesystem::path& file) {
  return file.string() + ": " + std::generic_category().message(errno);
}

// A removed or renamed file can still be locked through a descriptor opened earlier. Device and
// inode together identify the file; a name that is gone fails stat and counts as a mismatch.
bool StillNamed(const std::filesystem::path& file, int descriptor) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 && ::stat(file.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

RunLock::Attempt RunLock::TryAcquire(const std::filesystem::path& file) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // O_CLOEXEC keeps the descriptor out of programs started by this process, which would
    // otherwise hold the lock on after it is closed here.
    const int descriptor =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (descriptor < 0) return Failure{ErrorText(file)};
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      // close may change errno, so it is saved and put back for ErrorText, which reads it.
      const int error = errno;
      ::close(descriptor);
      if (error == EWOULDBLOCK) return HeldElsewhere{};
      errno = error;
      return Failure{ErrorText(file)};
    }
    if (StillNamed(file, descriptor)) return RunLock(file, descriptor);
    ::close(descriptor);
  }
  // The file was replaced on every attempt, so others are busy with this run; it is reported as
  // held.
  return HeldElsewhere{};
}

RunLock::RunLock(std::filesystem::path file, int descriptor)
    : file_(std::move(file)), descriptor_(descriptor) {}

// The source is left with -1, so its destructor does not close the descriptor that has moved.
RunLock::RunLock(RunLock&& other) noexcept
    : file_(std::move(other.file_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    Release();
    file_ = std::move(other.file_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

RunLock::~RunLock() { Release(); }

void RunLock::ReleaseAndRemove() {
  if (descriptor_ < 0) return;
  ::unlink(file_.c_str());
  Release();
}

int RunLock::ReleaseRenamed(const std::filesystem::path& to) {
  if (descriptor_ < 0) return EBADF;
  // errno is read before Release, whose close could overwrite it.
  const int error = ::rename(file_.c_str(), to.c_str()) == 0 ? 0 : errno;
  Release();
  return error;
}

void RunLock::Release() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}
