// A file created new for writing: never an existing file, never through a symbolic link
// in its last part, and not inherited by child processes. What the system says when it
// cannot be created (the path exists, is a link or a folder, its folder is missing) is
// kept as an errno value, so callers can name the reason.
//
// Threads: one thread at a time uses an object. Ownership: the object owns the open
// file and closes it at the latest when it goes; the file itself stays unless Remove()
// is called. The operating system's calls live in new_file_posix.cpp.
#pragma once

#include <filesystem>
#include <string_view>

class NewFile {
 public:
  enum class Access {
    OwnerOnly,  // read and write for the owner only (0600)
    Readable,   // read and write for the owner, read for others (0644, less the umask)
    Usual,      // as the user's programs make files: 0666 less the umask
  };

  // Creates `path`; error() tells whether that worked.
  NewFile(std::filesystem::path path, Access access);
  ~NewFile();

  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // 0 when the file was created, else the reason it was not (an errno value).
  int error() const { return error_; }

  // Writes all of `bytes` at the end of what was written so far. 0 on success, else the
  // reason the file could not take all of them (a write that takes no byte counts as a
  // full disk, ENOSPC).
  int Write(std::string_view bytes);
  // Cuts the file back to its first `size` bytes (after a write that did not take all of
  // its bytes). 0, or the reason (errno).
  int Truncate(unsigned long long size);
  // Closes the file; 0, or the reason the system could not complete it.
  int Close();
  // Removes the file created here, unless the path names another file by now. Closes
  // the file first. 0, or the reason it could not be removed.
  int Remove();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int error_ = 0;
  unsigned long long device_ = 0;  // identity of the file created
  unsigned long long inode_ = 0;
};

// Copies the bytes of the file `from` into the new file `to`, made as NewFile makes it;
// 0, or the reason (errno). A copy that fails is removed again.
int CopyIntoNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                    NewFile::Access access);
