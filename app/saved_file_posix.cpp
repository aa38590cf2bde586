// PutFileInPlace on POSIX: rename(2), or a copy into a new file (NewFile, O_EXCL) beside
// the target renamed over it.
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

#include "app/saved_file.h"
#include "scraper/new_file.h"
#include "scraper/results_file.h"
#include "text/system_error_text.h"

namespace {

// Copies `from` beside `to` under a new name and renames that over `to`; 0, or errno.
int CopyOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::random_device random;
  int error = EEXIST;
  for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
    const std::filesystem::path part =
        to.parent_path() / ("." + to.filename().string() + "." + std::to_string(random()) + ".part");
    error = CopyIntoNewFile(from, part, NewFile::Access::Readable);
    if (error != 0) continue;
    if (::rename(part.c_str(), to.c_str()) != 0) {
      error = errno;
      ::unlink(part.c_str());
    }
  }
  return error;
}

}  // namespace

std::optional<std::string> PutFileInPlace(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int renameError = errno;
    if (renameError != EXDEV) return SystemErrorText(renameError);
    if (const int copyError = CopyOver(from, to); copyError != 0) return SystemErrorText(copyError);
    ::unlink(from.c_str());
  }
  RemoveEmptiedFolderOf(from);
  return std::nullopt;
}
