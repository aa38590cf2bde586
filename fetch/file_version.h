// What tells two versions of a file or folder apart for the caches of decoded TLS files
// (client identity, trust store): whether it could be looked at, its size and its
// modification time. A file rewritten within the same instant at the same size looks
// the same. Any thread.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>

struct FileVersion {
  bool present = false;  // stat succeeded
  off_t size = 0;
  timespec modified{};

  // Follows links, as opening the file does.
  static FileVersion Of(const std::filesystem::path& path);
  bool operator==(const FileVersion& other) const;
};
