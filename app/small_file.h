// Reading a small text file of the program's whole (categories.txt, settings.ini): what is
// there, how large it is, its bytes, or why it cannot be read. The operating system's calls
// live in small_file_posix.cpp; a port replaces that file.
//
// A stateless function, callable from any thread; it touches only the one file, opened
// without blocking so that a pipe at the name is only looked at, never waited for.
// Errors: every outcome is a value; nothing is thrown beyond std::bad_alloc.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

struct SmallFile {
  enum class Outcome {
    Read,        // `bytes` holds the whole file
    Missing,     // nothing at the path (or a link to nothing)
    NotRegular,  // a folder, a pipe or another thing that is no regular file
    TooLarge,    // over the limit
    Failed,      // it could not be opened or read: `error`
  };
  Outcome outcome = Outcome::Missing;
  std::string bytes;
  int error = 0;  // Failed: the errno
};

SmallFile ReadSmallFile(const std::filesystem::path& file, std::size_t mostBytes);
