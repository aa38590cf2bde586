// The folder rule: which way the program runs and where each of its files is.
#include "app/program_folders.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "app/messages.h"

namespace fs = std::filesystem;

namespace {

// An absolute path from a variable, or nothing when it is unset, empty or relative (as
// the base directory rules of the desktop say: a relative one is ignored).
std::optional<fs::path> AbsoluteFromVariable(const EnvironmentLookup& environment,
                                             const std::string& name) {
  const std::optional<std::string> value = environment(name);
  // Unset, empty and relative values all end as nullopt, so callers have a single case to handle:
  // fall back to the next source.
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

fs::path HomeFolder(const EnvironmentLookup& environment) {
  // The environment wins over the user database; a relative HOME counts as unset and does not stop
  // the search.
  if (auto home = AbsoluteFromVariable(environment, "HOME")) return *home;
  if (auto home = UserDatabaseHome()) return *home;
  throw std::runtime_error(std::string(messages::kNoHomeFolder));
}

// The base folder from `variable`, else `fallback` below the home folder.
fs::path BaseFolder(const EnvironmentLookup& environment, const std::string& variable,
                    const fs::path& fallback) {
  // The home folder is looked up only when the variable gives nothing, so with both XDG variables
  // absolute a missing home does not throw.
  if (auto base = AbsoluteFromVariable(environment, variable)) return *base;
  return HomeFolder(environment) / fallback;
}

}  // namespace

fs::path ProxyFile(const ProgramFolders& folders) {
  return folders.configFolder / kProxyFileName;
}

fs::path StoreFile(const ProgramFolders& folders) { return folders.dataFolder / kStoreFileName; }

bool ArchiveChecksApply(const ProgramFolders& folders) {
  return folders.way == FolderWay::Portable;
}

std::optional<std::string> SystemEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

ProgramFolders PortableFolders(const fs::path& programFolder) {
  // The single empty identity path makes the certificate's name come out as plain "01cert.pem",
  // which resolves against the working directory and not against programFolder.
  return {FolderWay::Portable, programFolder, programFolder, programFolder, {fs::path()}};
}

ProgramFolders InstalledFolders(const fs::path& programFolder,
                                const EnvironmentLookup& environment) {
  // The two bases are resolved independently: with XDG_CONFIG_HOME=/c, XDG_DATA_HOME unset and
  // HOME=/home/u, the folders are /c/producer-scraper and /home/u/.local/share/producer-scraper.
  const fs::path config = BaseFolder(environment, "XDG_CONFIG_HOME", ".config");
  const fs::path data = BaseFolder(environment, "XDG_DATA_HOME", fs::path(".local") / "share");
  const fs::path configFolder = config / kProgramFolderName;
  return {FolderWay::Installed, programFolder, configFolder, data / kProgramFolderName,
          {configFolder, fs::path()}};
}

ProgramFolders FoldersInDirectory(const fs::path& folder, const fs::path& programFolder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  // When the working directory cannot be determined, the folder is kept as it was given instead of
  // throwing.
  if (error) absolute = folder;
  // Works on the text alone: /a/x/../b becomes /a/b without looking at the disk, even if x is a
  // link.
  absolute = absolute.lexically_normal();
  return {FolderWay::Chosen, programFolder, absolute, absolute, {absolute, fs::path()}};
}

ProgramFolders ChooseProgramFolders(const fs::path& programFolder,
                                    const EnvironmentLookup& environment) {
  if (HoldsCategoryFile(programFolder)) return PortableFolders(programFolder);
  return InstalledFolders(programFolder, environment);
}

ClientIdentityFiles FindClientIdentity(const ProgramFolders& folders) {
  const auto filesIn = [](const fs::path& folder) {
    return ClientIdentityFiles{folder / kCertificateFileName, folder / kKeyFileName};
  };
  for (const fs::path& folder : folders.identityFolders) {
    ClientIdentityFiles files = filesIn(folder);
    std::error_code ignored;
    // One file is enough to settle on a folder, so a certificate from one folder is never paired
    // with a key from another. The error_code overload makes a folder that cannot be looked at
    // count as not holding the file, without an exception.
    if (fs::exists(files.certFile, ignored) || fs::exists(files.keyFile, ignored)) return files;
  }
  // front() on an empty list would be undefined, so an empty list means the working directory.
  return filesIn(folders.identityFolders.empty() ? fs::path() : folders.identityFolders.front());
}

MissingCategoryFileMessage MissingCategoryFileMessageFor(const ProgramFolders& folders) {
  if (folders.way == FolderWay::Portable)
    return {std::string(messages::kCategoryFileMissingCaption),
            std::string(messages::kCategoryFileMissingText)};
  // Serves both Installed and Chosen, since each has a configFolder the user can put the file in.
  return {std::string(messages::kCategoryFileNotInFolderCaption),
          std::string(messages::kCategoryFileNotInFolderText) + folders.configFolder.string()};
}
