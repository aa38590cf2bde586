// MoveToNewFile on POSIX: link(2), which never replaces a file, or else a copy into a file
// made with O_EXCL (NewFile).
#include <unistd.h>

#include <cerrno>

#include "cli/output_file.h"
#include "scraper/new_file.h"
#include "text/system_error_text.h"

std::optional<std::string> MoveToNewFile(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    const int linkError = errno;
    if (linkError == EEXIST) return "файл уже есть, он не будет перезаписан";
    // Another file system, or one without hard links: a copy then.
    if (const int copyError = CopyIntoNewFile(from, to, NewFile::Access::OwnerOnly);
        copyError != 0)
      return SystemErrorText(copyError);
  }
  ::unlink(from.c_str());  // the file is in place whether or not this copy goes
  return std::nullopt;
}
