/*
 * Takes a file's version from a single stat call; when that fails, present stays false and size
 * and time stay zero.
 */
#include "fetch/file_version.h"

#include <sys/stat.h>

FileVersion FileVersion::Of(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  return {true, status.st_size, status.st_mtim};
}

bool FileVersion::operator==(const FileVersion& other) const {
  return present == other.present && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}
