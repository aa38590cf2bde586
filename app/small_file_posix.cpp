// ReadSmallFile on POSIX: open(2) without blocking, fstat(2), read(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/small_file.h"
#include "base/file_descriptor.h"

namespace {

// Reads the whole file, at most `limit` bytes of it and one more; returns 0 on success,
// else the errno of the failure.
int ReadAll(int fd, std::string& bytes, std::size_t limit) {
  char buffer[64 * 1024];
  while (bytes.size() <= limit) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return 0;
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return 0;
}

SmallFile Failed(int error) { return {SmallFile::Outcome::Failed, {}, error}; }

}  // namespace

SmallFile ReadSmallFile(const std::filesystem::path& file, std::size_t mostBytes) {
  using Outcome = SmallFile::Outcome;
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errno == ENOENT ? SmallFile{} : Failed(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Failed(errno);
  if (!S_ISREG(info.st_mode)) return {Outcome::NotRegular, {}, 0};
  if (static_cast<std::uintmax_t>(info.st_size) > mostBytes) return {Outcome::TooLarge, {}, 0};
  SmallFile read{Outcome::Read, {}, 0};
  if (const int error = ReadAll(fd.get(), read.bytes, mostBytes); error != 0) return Failed(error);
  if (read.bytes.size() > mostBytes) return {Outcome::TooLarge, {}, 0};  // it grew while read
  return read;
}
