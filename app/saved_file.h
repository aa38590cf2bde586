// A finished results file put where the user chose to save it: under that name, in place
// of a file that is there (the save dialog has asked whether to replace it), never through
// a symbolic link there (a link in its place is replaced, not followed). Within one file
// system the file is renamed; else it is copied into a new file beside the target, which
// then takes the target's name, so the target is never seen half written. The file's
// private folder goes once it is empty. The operating system's calls live in
// saved_file_posix.cpp; a port replaces that file.
//
// Threads: any. Errors: the reason as a text for the user; `from` is then still there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

std::optional<std::string> PutFileInPlace(const std::filesystem::path& from,
                                          const std::filesystem::path& to);
