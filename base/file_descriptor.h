// An open file descriptor with one owner, which closes it: for the POSIX parts that open
// files, folders or sockets themselves. A descriptor below 0 is none.
#pragma once

#include <utility>

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Hands the descriptor to the caller, who closes it; this owner keeps none.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};
