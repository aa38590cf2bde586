// The folder rule's calls of the operating system (POSIX): the user database, looking at
// categories.txt and making private folders. A port replaces this file.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/category_file.h"
#include "app/program_folders.h"
#include "text/system_error_text.h"

namespace fs = std::filesystem;

namespace {

// Makes `folder` and every missing folder above it, each new one with mode 0700 whatever
// the umask. Returns the failure as "<folder>: <reason>", or nothing.
std::optional<std::string> MakePrivateFolders(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) == 0) {
      if (::chmod(prefix.c_str(), 0700) != 0) return prefix.string() + ": " + SystemErrorText(errno);
      continue;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return prefix.string() + ": " + SystemErrorText(error == EEXIST ? ENOTDIR : error);
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> UserDatabaseHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
  return fs::path(found->pw_dir);
}

bool HoldsCategoryFile(const fs::path& folder) {
  struct stat info {};
  if (::stat((folder / kCategoryFileName).c_str(), &info) != 0)
    return errno != ENOENT && errno != ENOTDIR;
  return S_ISREG(info.st_mode);
}

std::optional<std::string> CreateProgramFolders(const ProgramFolders& folders) {
  if (folders.way != FolderWay::Installed) return std::nullopt;
  for (const fs::path& folder : {folders.configFolder, folders.dataFolder}) {
    if (auto failure = MakePrivateFolders(folder)) return failure;
  }
  return std::nullopt;
}
