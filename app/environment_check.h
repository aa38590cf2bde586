// The start-up checks: the program refuses to run from inside an archive, from a
// folder named Temp, or without the TLS library file beside it. CheckEnvironment only
// decides; the window shows the message box and ends the program.
//
// Stateless free functions, callable from any thread; none of them writes anything.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum class EnvironmentProblem { None, RunFromArchive, RunFromTempFolder, TlsLibraryMissing };

// Tells whether a regular file (not a folder) exists at a path.
using FileExistsTest = std::function<bool(const std::string& path)>;

// The TLS library file that must stand beside the executable, from the build setting
// PRODUCER_SCRAPER_TLS_LIBRARY_FILE ("libeay32.dll" on Windows when the setting is
// empty); empty where the program links the system's TLS library: check 3 then passes.
std::string_view TlsLibraryFileName();

// The first failing check for the executable's directory `directory` (its path with a
// trailing separator), in this order:
//   1. RunFromArchive: the directory contains "Rar$" (letter case as written);
//   2. RunFromTempFolder: a folder named Temp, in any letter case, between two
//      separators ("/" or "\");
//   3. TlsLibraryMissing: `tlsLibraryFile` is not empty and fileExists(directory +
//      tlsLibraryFile) is false.
// None when every check passes.
EnvironmentProblem CheckEnvironment(std::string_view directory, const FileExistsTest& fileExists,
                                    std::string_view tlsLibraryFile);
// The same with the build's TLS library file name.
EnvironmentProblem CheckEnvironment(std::string_view directory, const FileExistsTest& fileExists);

// True when a regular file exists at `path` (a symbolic link counts by its target).
bool RegularFileExists(const std::string& path);

// The message box text for a failed check: its lines joined by CR LF, ending with the
// shared extraction hint. Empty for None. The caption is messages::kEnvironmentCaption.
std::string EnvironmentMessageText(EnvironmentProblem problem);

// The running executable's directory from /proc/self/exe, with its trailing "/".
// Throws std::system_error when the link cannot be read.
std::string ExecutableDirectory();
