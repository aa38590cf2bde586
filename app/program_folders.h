// Where the program keeps its files. Two ways of running, one rule:
//
//   portable   the program's own folder holds categories.txt (an unpacked archive):
//              categories.txt, proxy.txt, the results store and the log files are in
//              that folder, the client certificate and key in the working directory;
//   installed  otherwise: categories.txt and proxy.txt are in the config folder
//              $XDG_CONFIG_HOME/producer-scraper (default ~/.config/producer-scraper), the
//              certificate and key there and then in the working directory, the store and
//              the log files in the data folder $XDG_DATA_HOME/producer-scraper (default
//              ~/.local/share/producer-scraper).
//
// A command line may name one folder instead (FoldersInDirectory): everything is there,
// the certificate and key there and then in the working directory.
//
// Every function is callable from any thread. Only HoldsCategoryFile,
// ChooseProgramFolders, CreateProgramFolders and FindClientIdentity look at the file
// system (InstalledFolders also at the user database, when no home folder is set), and
// only CreateProgramFolders changes it. The calls of the operating system (the user
// database, looking at, making and tightening folders) are in program_folders_posix.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FolderWay { Portable, Installed, Chosen };

struct ProgramFolders {
  FolderWay way = FolderWay::Portable;
  std::filesystem::path programFolder;  // the executable's directory
  std::filesystem::path configFolder;   // categories.txt and proxy.txt
  std::filesystem::path dataFolder;     // the results store and the log files
  // Where the certificate and key are looked for, in this order; an empty path stands
  // for the working directory (the files are then named relative to it).
  std::vector<std::filesystem::path> identityFolders;
};

// The folder that the installed way adds below the config and data base folders.
inline constexpr std::string_view kProgramFolderName = "producer-scraper";
inline constexpr std::string_view kProxyFileName = "proxy.txt";
inline constexpr std::string_view kStoreFileName = "runs.sqlite";
inline constexpr std::string_view kCertificateFileName = "01cert.pem";
inline constexpr std::string_view kKeyFileName = "01key.pem";

std::filesystem::path ProxyFile(const ProgramFolders& folders);
std::filesystem::path StoreFile(const ProgramFolders& folders);

// The start-up checks for an unpacked archive (app/environment_check.h) make sense for
// the portable way only.
bool ArchiveChecksApply(const ProgramFolders& folders);

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
std::optional<std::string> SystemEnvironment(const std::string& name);
// The home folder of this user's entry in the system's user database, if it has one.
std::optional<std::filesystem::path> UserDatabaseHome();

ProgramFolders PortableFolders(const std::filesystem::path& programFolder);

// XDG_CONFIG_HOME and XDG_DATA_HOME count when they hold an absolute path; otherwise the
// defaults below the home folder: HOME when it is absolute, else the user's entry in the
// system's user database. Throws std::runtime_error when no home folder is known and a
// default is needed.
ProgramFolders InstalledFolders(const std::filesystem::path& programFolder,
                                const EnvironmentLookup& environment);

// Everything in `folder` (made absolute against the working directory).
ProgramFolders FoldersInDirectory(const std::filesystem::path& folder,
                                  const std::filesystem::path& programFolder);

// True when `folder` holds categories.txt: a regular file is at that name (a link counts
// by its target), or something is there that cannot be looked at (a loop of links, a
// folder that may not be searched: the category file's reading then says why). So the
// program is portable exactly when its category file is not missing.
bool HoldsCategoryFile(const std::filesystem::path& folder);

// Portable when the program's folder holds categories.txt, else installed.
ProgramFolders ChooseProgramFolders(const std::filesystem::path& programFolder,
                                    const EnvironmentLookup& environment = SystemEnvironment);

// For the installed way: makes the config and data folders where they are missing, with
// every missing folder above them, each with mode 0700. A config or data folder already
// there (a folder of this user's, not a link) that the group or others may write into is
// tightened to 0700; others are left as they are. Nothing for the other ways. Returns
// what the user must be told, one line each: the first failure to make a folder, as
// "<folder>: <the system's reason>" (what needs the folder then fails with its own
// message), and each folder tightened (or that could not be), with its earlier mode.
std::vector<std::string> CreateProgramFolders(const ProgramFolders& folders);

struct ClientIdentityFiles {
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
};

// The certificate and key of the first identity folder in which either file exists;
// when none holds one, those of the first folder, where they belong, so that the
// start's refusal names that place.
ClientIdentityFiles FindClientIdentity(const ProgramFolders& folders);

// The message box for a missing categories.txt: for the portable way the unpacked
// archive's caption and text, otherwise a text that names the folder where it belongs.
struct MissingCategoryFileMessage {
  std::string caption;
  std::string text;
};
MissingCategoryFileMessage MissingCategoryFileMessageFor(const ProgramFolders& folders);
