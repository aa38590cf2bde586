// The folder rule's calls of the operating system (POSIX): the user database, making
// private folders and tightening them. A port replaces this file.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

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

// Takes the write bits of the group and of others away from `folder`, an existing folder
// of this user's (not a link), leaving it 0700. What was done, or why it could not be;
// nothing for a folder that others could not write into.
std::optional<std::string> TightenFolder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return std::nullopt;
  const auto mode = static_cast<unsigned>(info.st_mode & 07777);
  if ((mode & (S_IWGRP | S_IWOTH)) == 0) return std::nullopt;
  char octal[8] = {};
  std::snprintf(octal, sizeof octal, "%04o", mode);
  const std::string quoted = "«" + folder.string() + "»";
  if (::chmod(folder.c_str(), 0700) != 0)
    return "В папку " + quoted + " могут писать другие пользователи (права " + octal +
           "), оставить права только владельцу не удалось: " + SystemErrorText(errno);
  return "В папку " + quoted + " могли писать другие пользователи (права " + octal +
         "): права изменены на 0700";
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

std::vector<std::string> CreateProgramFolders(const ProgramFolders& folders) {
  if (folders.way != FolderWay::Installed) return {};
  std::vector<std::string> notes;
  for (const fs::path& folder : {folders.configFolder, folders.dataFolder}) {
    if (auto failure = MakePrivateFolders(folder)) return {*failure};
    if (auto tightened = TightenFolder(folder)) notes.push_back(std::move(*tightened));
  }
  return notes;
}
