// MoveToNewFile on POSIX: link(2), which never replaces a file, or else a copy into a file
// made with O_EXCL (NewFile).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "cli/output_file.h"
#include "scraper/new_file.h"
#include "text/system_error_text.h"

namespace {

// Copies the bytes of `from` into the new file `to`; 0, or errno.
int CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return errno;
  NewFile target(to, NewFile::Access::OwnerOnly);
  int error = target.error();
  char buffer[1 << 16];
  while (error == 0) {
    const ssize_t got = ::read(source, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    error = target.Write(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  ::close(source);
  if (error == 0) error = target.Close();
  if (error != 0 && target.error() == 0) target.Remove();
  return error;
}

}  // namespace

std::optional<std::string> MoveToNewFile(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    const int linkError = errno;
    if (linkError == EEXIST) return "файл уже есть, он не будет перезаписан";
    // Another file system, or one without hard links: a copy then.
    if (const int copyError = CopyToNewFile(from, to); copyError != 0)
      return SystemErrorText(copyError);
  }
  ::unlink(from.c_str());  // the file is in place whether or not this copy goes
  return std::nullopt;
}
