// The private folder of one results workbook in the temp folder, and the removal of the
// folders that killed instances left behind.
//
// A results folder is a new folder "producer-scraper-XXXXXX" (mode 0700) of the temp
// folder. Its owner holds an exclusive lock (flock) on the folder itself for as long as
// it writes there; the system drops the lock when the owner's process ends, however it
// ends, so no process id (which the system reuses) plays a part. The workbook is written
// under a name ending in ".part" and gets its final name only once it is complete. So a
// folder is left over from a killed instance when
//   - its lock can be taken: no living owner, and
//   - it holds nothing but regular files whose names end in ".part": an empty or
//     unfinished workbook.
// Only such folders are removed. A finished workbook (the user may have it open), a
// folder with anything else in it, a folder whose owner lives, links, and folders that
// are not this user's 0700 folders are never touched. Given a rescue, a folder whose other
// files are finished workbooks (regular files named as ResultsFileName names them) counts
// as left over too, once the rescue has taken each of them away: earlier versions left
// every workbook in such a folder.
//
// Threads: one thread at a time uses a ResultsFolderLock; RemoveAbandonedResultsFolders
// may be called from any thread, and by several instances at once. Ownership: the lock
// object owns the folder's descriptor and holds the lock until Release() or its end;
// the folder itself stays unless the caller removes it. Errors are errno values. The
// operating system's calls live in results_folder_posix.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

inline constexpr std::string_view kResultsFolderPrefix = "producer-scraper-";
inline constexpr std::string_view kUnfinishedSuffix = ".part";
inline constexpr std::string_view kResultsFilePrefix = "Производители ";  // ResultsFileName's

class ResultsFolderLock {
 public:
  ResultsFolderLock() = default;
  ~ResultsFolderLock() { Release(); }

  ResultsFolderLock(const ResultsFolderLock&) = delete;
  ResultsFolderLock& operator=(const ResultsFolderLock&) = delete;

  // Creates a new results folder in `parent` and locks it. 0, or the reason (errno).
  int Create(const std::filesystem::path& parent);
  // The folder created (empty before Create).
  const std::filesystem::path& path() const { return path_; }
  // Lets go of the lock; the folder stays as it is.
  void Release();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Takes a finished workbook found in a left-over folder somewhere else (it is called with
// the folder locked); true once the file is gone from there.
using FinishedFileRescue = std::function<bool(const std::filesystem::path& file)>;

// Removes the left-over results folders of `parent` (the system's temp folder when
// empty), as described above. Returns how many it removed. Never throws but what the
// rescue throws; a folder it cannot look at is left alone.
int RemoveAbandonedResultsFolders(const std::filesystem::path& parent = {},
                                  const FinishedFileRescue& rescue = nullptr);
