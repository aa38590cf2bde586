// Results folders on POSIX: mkdtemp, flock on the folder's own descriptor, and removal
// relative to descriptors (openat, unlinkat), so that no path is followed twice.
#include "scraper/results_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/file_descriptor.h"

namespace {

constexpr int kCreateAttempts = 3;
constexpr std::size_t kUniquePartLength = 6;  // the XXXXXX of mkdtemp

int OpenFolder(int at, const char* path) {
  return ::openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool LooksLikeResultsFolder(std::string_view name) {
  return name.size() == kResultsFolderPrefix.size() + kUniquePartLength &&
         name.substr(0, kResultsFolderPrefix.size()) == kResultsFolderPrefix;
}

// The names in the folder `fd` (without "." and ".."); false when it cannot be read.
bool EntryNames(int fd, std::vector<std::string>& names) {
  const int copy = ::dup(fd);
  if (copy < 0) return false;
  DIR* folder = ::fdopendir(copy);
  if (folder == nullptr) {
    ::close(copy);
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool complete = errno == 0;
  ::closedir(folder);
  return complete;
}

// A finished workbook's name, as ResultsFileName gives them.
bool LooksFinished(std::string_view name) {
  return name.starts_with(kResultsFilePrefix) && (EndsWith(name, ".xlsx") || EndsWith(name, ".csv"));
}

bool OnlyRegularFiles(int folder, const std::vector<std::string>& names, bool finishedToo) {
  for (const std::string& name : names) {
    struct stat info {};
    if ((!EndsWith(name, kUnfinishedSuffix) && !(finishedToo && LooksFinished(name))) ||
        ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      return false;
  }
  return true;
}

// Removes the folder `name` of `parent` when it is an abandoned results folder.
bool RemoveIfAbandoned(int parent, const std::filesystem::path& parentPath,
                       const std::string& name, const FinishedFileRescue& rescue) {
  const FileDescriptor folder(OpenFolder(parent, name.c_str()));
  struct stat info {};
  if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0) return false;
  if (info.st_uid != ::geteuid() || (info.st_mode & 07777) != S_IRWXU) return false;
  if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return false;  // its owner lives
  std::vector<std::string> names;
  if (!EntryNames(folder.get(), names) || !OnlyRegularFiles(folder.get(), names, rescue != nullptr))
    return false;
  for (const std::string& file : names)
    if (!EndsWith(file, kUnfinishedSuffix) && !rescue(parentPath / name / file)) return false;
  for (const std::string& file : names)
    if (EndsWith(file, kUnfinishedSuffix) && ::unlinkat(folder.get(), file.c_str(), 0) != 0)
      return false;
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

int ResultsFolderLock::Create(const std::filesystem::path& parent) {
  Release();
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string pattern = (parent / (std::string(kResultsFolderPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return errno;
    FileDescriptor folder(OpenFolder(AT_FDCWD, pattern.c_str()));
    struct stat info {};
    if (folder.get() < 0 || ::flock(folder.get(), LOCK_EX) != 0 ||
        ::fstat(folder.get(), &info) != 0) {
      const int error = errno;
      ::rmdir(pattern.c_str());
      return error;
    }
    // Another instance may have found the new folder empty and unlocked, and removed it,
    // before the lock was taken: then take a new one.
    if (info.st_nlink == 0) continue;
    path_ = pattern;
    fd_ = folder.release();
    return 0;
  }
  return ENOENT;
}

void ResultsFolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

int RemoveAbandonedResultsFolders(const std::filesystem::path& parent,
                                  const FinishedFileRescue& rescue) {
  std::filesystem::path folder = parent;
  if (folder.empty()) {
    std::error_code error;
    folder = std::filesystem::temp_directory_path(error);
    if (error) return 0;
  }
  const FileDescriptor parentFolder(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<std::string> names;
  if (parentFolder.get() < 0 || !EntryNames(parentFolder.get(), names)) return 0;
  int removed = 0;
  for (const std::string& name : names)
    if (LooksLikeResultsFolder(name) && RemoveIfAbandoned(parentFolder.get(), folder, name, rescue))
      ++removed;
  return removed;
}
