// The lock that makes a stored run one instance's own: an exclusive lock on a small file
// beside the store, one per run. The operating system releases it when its holder closes
// it or dies, also by SIGKILL, so a run is never held by a dead process and never by two
// living ones. Locks of one file taken through two RunLock objects exclude each other in
// one process too.
//
// A RunLock is owned by one object and used by one thread at a time. The POSIX version is
// run_lock_posix.cpp (open, flock, rename); a Windows port replaces that file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

class RunLock {
 public:
  struct HeldElsewhere {};
  struct Failure {
    std::string reason;
  };
  using Attempt = std::variant<RunLock, HeldElsewhere, Failure>;

  // Creates the file when missing and locks it without waiting.
  static Attempt TryAcquire(const std::filesystem::path& file);

  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();  // releases the lock and leaves the file

  // Removes the file, then releases the lock: for a run that has ended.
  void ReleaseAndRemove();
  // Gives the file the name `to`, then releases the lock: for a run that has ended where
  // the store could not write that. 0, or the reason (errno) the name could not be given;
  // the lock is released either way.
  int ReleaseRenamed(const std::filesystem::path& to);

 private:
  RunLock(std::filesystem::path file, int descriptor);
  void Release();

  std::filesystem::path file_;
  int descriptor_ = -1;
};
