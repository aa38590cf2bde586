// MoveToNewFile on POSIX: chmod(2) and link(2), which never replaces a file, or else a
// copy into a file made with O_EXCL and O_NOFOLLOW (NewFile).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "app/file_move.h"
#include "scraper/new_file.h"

namespace {

// 0666 less the umask, which Linux tells in the process's status without changing it;
// elsewhere (or without /proc) it is read by setting it, and set back at once.
mode_t UsualMode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Umask:")) return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int MoveToNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                  MovedFileAccess access) {
  const bool usual = access == MovedFileAccess::Usual;
  if (usual && ::chmod(from.c_str(), UsualMode()) != 0) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) {
    const int linkError = errno;
    if (linkError == EEXIST) return EEXIST;
    // Another file system, or one without hard links: a copy then.
    const NewFile::Access made = usual ? NewFile::Access::Usual : NewFile::Access::OwnerOnly;
    if (const int copyError = CopyIntoNewFile(from, to, made); copyError != 0) return copyError;
  }
  ::unlink(from.c_str());  // the file is in place whether or not this copy goes
  return 0;
}
