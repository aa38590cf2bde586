// Moving a complete file to a new name for the user, never over a file that is there:
// within one file system the file gets its second name at once (a hard link), else it is
// copied into a file created exclusively and never through a symbolic link; then the old
// name is removed. With FileAccess::Usual the file ends up with the mode the user's
// programs give their files (0666 less the umask) rather than the one it was written with.
// The operating system's calls live in file_move_posix.cpp; a port replaces that file.
//
// Threads: any; nothing is shared. Errors: errno values, never exceptions.
#pragma once

#include <filesystem>

enum class MovedFileAccess { AsWritten, Usual };

// 0, or the reason (errno: EEXIST when something is at `to`); `from` is then still there.
int MoveToNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                  MovedFileAccess access);
