// NewFile on POSIX: open(2) with O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ftruncate(2).
#include "scraper/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

mode_t ModeOf(NewFile::Access access) {
  switch (access) {
    case NewFile::Access::OwnerOnly:
      return S_IRUSR | S_IWUSR;
    case NewFile::Access::Readable:
      return S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
    case NewFile::Access::Usual:
      break;
  }
  return S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
}

}  // namespace

NewFile::NewFile(std::filesystem::path path, Access access) : path_(std::move(path)) {
  // O_EXCL makes the check for an existing name and the creation one step, so no other program can
  // slip in between.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               ModeOf(access));
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  struct stat info {};
  // The device and inode numbers let Remove recognise this file later, even if its path has been
  // given to another.
  if (::fstat(fd_, &info) == 0) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
}

NewFile::~NewFile() { Close(); }

int NewFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    // A signal interrupted the call before any byte was written, so the same bytes are tried
    // again.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int NewFile::Truncate(unsigned long long size) {
  if (fd_ < 0) return EBADF;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return errno;
  // ftruncate leaves the write position where it was. Cutting 150 bytes back to 100 without this
  // seek would make the next write start at 150, with 50 zero bytes before it.
  return ::lseek(fd_, 0, SEEK_END) < 0 ? errno : 0;
}

int NewFile::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  // Marks the file closed even on failure, so a second Close, such as the destructor's, returns 0
  // and cannot close a reused descriptor.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

int NewFile::Remove() {
  Close();
  if (error_ != 0) return 0;  // nothing was created
  struct stat info {};
  // lstat looks at a link itself rather than its target; a name that is already gone counts as
  // removed.
  if (::lstat(path_.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  if (info.st_dev != device_ || info.st_ino != inode_) return 0;  // not ours any more
  return ::unlink(path_.c_str()) == 0 ? 0 : errno;
}

int CopyIntoNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                    NewFile::Access access) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return errno;
  NewFile target(to, access);
  int error = target.error();
  char buffer[1 << 16];
  while (error == 0) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes read means the end of the source.
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    error = target.Write(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  ::close(source);
  if (error == 0) error = target.Close();
  // A target that could not be created is left alone, as the name may belong to an existing file.
  if (error != 0 && target.error() == 0) target.Remove();
  return error;
}
