// The user's documents folder as the desktop names it, as `xdg-user-dir DOCUMENTS` finds
// it: XDG_DOCUMENTS_DIR in user-dirs.dirs of the config base folder ($XDG_CONFIG_HOME,
// else ~/.config), else the variable XDG_DOCUMENTS_DIR, else the home folder. The file's
// lines are read as the desktop writes them, XDG_DOCUMENTS_DIR="$HOME/Документы" or
// XDG_DOCUMENTS_DIR="/absolute/path"; a line of another form, or a relative path, does
// not count. The file is read, never run as a shell script.
//
// Callable from any thread; it reads the one file. Errors: none thrown beyond
// std::bad_alloc; a file that cannot be read counts as missing.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/program_folders.h"

// The value of XDG_DOCUMENTS_DIR in the text of a user-dirs.dirs, with `home` for $HOME;
// none when no line gives one.
std::optional<std::filesystem::path> DocumentsFolderIn(std::string_view userDirsText,
                                                       const std::filesystem::path& home);

std::filesystem::path DocumentsFolder(const EnvironmentLookup& environment,
                                      const std::filesystem::path& home);
