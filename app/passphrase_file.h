// Reading the client key's pass phrase from a file that only its owner can read, for a
// front end that is given the file's name (the command line's --passphrase-file). The
// file must be a regular file of the user who runs the program, with no permission for
// its group or others (as `chmod 600` leaves it); the pass phrase is its content without
// one trailing line end. The POSIX version is passphrase_file_posix.cpp; a
// port replaces that file.
//
// Threads: any. Errors: a refused or unreadable file comes back as a message that names
// the file and what is wrong with it (never its content); nothing is thrown but
// std::bad_alloc. The content goes from the file into locked pages and from there into
// the SharedSecret; the locked pages are cleansed before the call returns.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "fetch/shared_secret.h"

struct PassphraseFileReading {
  bool read = false;
  SharedSecret passphrase;  // set when read
  std::string error;        // set when not
};

// The largest pass phrase file read.
inline constexpr std::size_t kPassphraseFileMaxBytes = 4096;

PassphraseFileReading ReadPassphraseFile(const std::filesystem::path& file);

// `text` without one trailing line end: LF, CR LF or a lone CR.
std::string_view WithoutTrailingLineEnd(std::string_view text);
