// Where the program keeps its files. Two ways of running, decided by where the program is:
//
//   installed  the executable is in the install prefix's bin folder (known at build
//              time: InstalledBinFolders): categories.txt, proxy.txt and settings.ini are
//              in the config folder $XDG_CONFIG_HOME/producer-scraper (default
//              ~/.config/producer-scraper), the certificate and key there and then in the
//              working directory, the store and the log files in the data folder
//              $XDG_DATA_HOME/producer-scraper (default ~/.local/share/producer-scraper),
//              the window's workbooks in the documents folder's "Производители";
//   portable   anywhere else (an unpacked archive): categories.txt, proxy.txt,
//              settings.ini, the results store and the log files are in the program's
//              own folder, the workbooks in its "results" folder, the client certificate
//              and key in the working directory.
//
// A command line may name one folder instead (FoldersInDirectory): everything is there,
// the certificate and key there and then in the working directory.
//
// Every function is callable from any thread. Only ChooseProgramFolders,
// CreateProgramFolders and FindClientIdentity look at the file system (InstalledFolders
// and DefaultResultsFolder also at the user database, when no home folder is set), and
// only CreateProgramFolders changes it. The calls of the operating system (the user
// database, making and tightening folders) are in program_folders_posix.cpp.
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
  std::filesystem::path configFolder;   // categories.txt, proxy.txt and settings.ini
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

inline constexpr std::string_view kResultsFolderName = "Производители";  // in the documents
inline constexpr std::string_view kPortableResultsFolderName = "results";

std::filesystem::path ProxyFile(const ProgramFolders& folders);
std::filesystem::path StoreFile(const ProgramFolders& folders);
std::filesystem::path SettingsFile(const ProgramFolders& folders);

// The start-up checks for an unpacked archive (app/environment_check.h) make sense for
// the portable way only.
bool ArchiveChecksApply(const ProgramFolders& folders);

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
std::optional<std::string> SystemEnvironment(const std::string& name);
// The home folder of this user's entry in the system's user database, if it has one.
std::optional<std::filesystem::path> UserDatabaseHome();
// HOME when it is absolute, else the user database's; throws std::runtime_error when
// neither is known.
std::filesystem::path HomeFolder(const EnvironmentLookup& environment);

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

// The bin folders of the install prefixes this build installs into (the package's and
// CMake's), each absolute, without a trailing separator.
std::vector<std::filesystem::path> InstalledBinFolders();

// Installed when `programFolder` is one of `installedBinFolders`, else portable.
ProgramFolders ChooseProgramFolders(
    const std::filesystem::path& programFolder,
    const EnvironmentLookup& environment = SystemEnvironment,
    const std::vector<std::filesystem::path>& installedBinFolders = InstalledBinFolders());

// Where the window's workbooks go when the settings name no folder: installed, the
// documents folder's "Производители" (documents_folder.h); otherwise the folder's
// "results" (the program's own folder, or the one named). Throws as HomeFolder.
std::filesystem::path DefaultResultsFolder(const ProgramFolders& folders,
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
// start's refusal names that place. `certificate` and `key` are their names (a relative
// path is looked for in each folder, an absolute one is taken as it is).
ClientIdentityFiles FindClientIdentity(const ProgramFolders& folders,
                                       const std::filesystem::path& certificate = kCertificateFileName,
                                       const std::filesystem::path& key = kKeyFileName);

// The message box for a missing categories.txt: for the portable way the unpacked
// archive's caption and text, otherwise a text that names the folder where it belongs.
struct MissingCategoryFileMessage {
  std::string caption;
  std::string text;
};
MissingCategoryFileMessage MissingCategoryFileMessageFor(const ProgramFolders& folders);
