// The folder rule: which way the program runs and where each of its files is.
#include "app/program_folders.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "app/documents_folder.h"
#include "app/messages.h"
#include "app/settings_file.h"

// The install prefixes' bin folders come from the build (app/CMakeLists.txt).
#ifndef PRODUCER_SCRAPER_INSTALLED_BIN_DIRS
#error "the build defines PRODUCER_SCRAPER_INSTALLED_BIN_DIRS"
#endif

namespace fs = std::filesystem;

namespace {

// An absolute path from a variable, or nothing when it is unset, empty or relative (as
// the base directory rules of the desktop say: a relative one is ignored).
std::optional<fs::path> AbsoluteFromVariable(const EnvironmentLookup& environment,
                                             const std::string& name) {
  const std::optional<std::string> value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// The base folder from `variable`, else `fallback` below the home folder.
fs::path BaseFolder(const EnvironmentLookup& environment, const std::string& variable,
                    const fs::path& fallback) {
  // The home folder is asked for only when the variable gives nothing, so a missing home folder
  // throws just when a default is needed.
  if (auto base = AbsoluteFromVariable(environment, variable)) return *base;
  return HomeFolder(environment) / fallback;
}

// `path` absolute, normal and without a separator at its end, for comparing folders.
fs::path Comparable(const fs::path& path) {
  // Resolves links in the part of the path that exists, so a bin folder that is not there can
  // still be compared. On an error the path is compared as it was written.
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  if (error) real = path;
  real = real.lexically_normal();
  // A path ending in a separator has no file name: "/opt/x/bin/" goes on to parent_path and
  // becomes "/opt/x/bin". The root also has none, but is returned as it is.
  if (real.has_filename() || real == real.root_path()) return real;
  return real.parent_path();
}

}  // namespace

fs::path HomeFolder(const EnvironmentLookup& environment) {
  if (auto home = AbsoluteFromVariable(environment, "HOME")) return *home;
  if (auto home = UserDatabaseHome()) return *home;
  throw std::runtime_error(std::string(messages::kNoHomeFolder));
}

fs::path ProxyFile(const ProgramFolders& folders) {
  return folders.configFolder / kProxyFileName;
}

fs::path StoreFile(const ProgramFolders& folders) { return folders.dataFolder / kStoreFileName; }

fs::path SettingsFile(const ProgramFolders& folders) {
  return folders.configFolder / kSettingsFileName;
}

// A chosen folder does not count as an unpacked archive, although its config and data folders are
// one folder too.
bool ArchiveChecksApply(const ProgramFolders& folders) {
  return folders.way == FolderWay::Portable;
}

std::optional<std::string> SystemEnvironment(const std::string& name) {
  // The text is copied at once, because getenv returns a pointer into the environment. A variable
  // set to nothing gives an empty string here, which AbsoluteFromVariable treats like an unset
  // one.
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<fs::path> InstalledBinFolders() {
  std::vector<fs::path> folders;
  const std::string_view list = PRODUCER_SCRAPER_INSTALLED_BIN_DIRS;  // separated by ":"
  // For "/a/bin:/b" (9 characters) the first turn takes 0 to 6, "/a/bin"; the second starts at 7,
  // finds no colon, ends at 9 through the min and takes "/b"; then `at` is 10 and the loop stops.
  // Empty parts are skipped.
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t end = std::min(list.find(':', at), list.size());
    if (end > at) folders.emplace_back(list.substr(at, end - at));
    at = end + 1;
  }
  return folders;
}

ProgramFolders PortableFolders(const fs::path& programFolder) {
  return {FolderWay::Portable, programFolder, programFolder, programFolder, {fs::path()}};
}

ProgramFolders InstalledFolders(const fs::path& programFolder,
                                const EnvironmentLookup& environment) {
  // The two variables fall back separately: with XDG_CONFIG_HOME=/c, no XDG_DATA_HOME and HOME=/h,
  // the folders are /c/producer-scraper and /h/.local/share/producer-scraper.
  const fs::path config = BaseFolder(environment, "XDG_CONFIG_HOME", ".config");
  const fs::path data = BaseFolder(environment, "XDG_DATA_HOME", fs::path(".local") / "share");
  const fs::path configFolder = config / kProgramFolderName;
  return {FolderWay::Installed, programFolder, configFolder, data / kProgramFolderName,
          {configFolder, fs::path()}};
}

ProgramFolders FoldersInDirectory(const fs::path& folder, const fs::path& programFolder) {
  std::error_code error;
  // Links are not resolved here; only "." and ".." are folded, so "../x" given in /w becomes "/x".
  fs::path absolute = fs::absolute(folder, error);
  if (error) absolute = folder;
  absolute = absolute.lexically_normal();
  return {FolderWay::Chosen, programFolder, absolute, absolute, {absolute, fs::path()}};
}

ProgramFolders ChooseProgramFolders(const fs::path& programFolder,
                                    const EnvironmentLookup& environment,
                                    const std::vector<fs::path>& installedBinFolders) {
  // Both sides go through Comparable, so a link or a trailing separator does not hide a match. The
  // result keeps `programFolder` as given, and an empty list means portable.
  const fs::path here = Comparable(programFolder);
  for (const fs::path& bin : installedBinFolders)
    if (Comparable(bin) == here) return InstalledFolders(programFolder, environment);
  return PortableFolders(programFolder);
}

fs::path DefaultResultsFolder(const ProgramFolders& folders, const EnvironmentLookup& environment) {
  // The portable and chosen ways share the second return. For the installed way the home folder is
  // found first, so an unknown one throws before DocumentsFolder is called.
  if (folders.way == FolderWay::Installed)
    return DocumentsFolder(environment, HomeFolder(environment)) / kResultsFolderName;
  return folders.configFolder / kPortableResultsFolderName;
}

ClientIdentityFiles FindClientIdentity(const ProgramFolders& folders, const fs::path& certificate,
                                       const fs::path& key) {
  const auto filesIn = [&certificate, &key](const fs::path& folder) {
    return ClientIdentityFiles{folder / certificate, folder / key};  // absolute ones stay
  };
  for (const fs::path& folder : folders.identityFolders) {
    ClientIdentityFiles files = filesIn(folder);
    std::error_code ignored;
    // One file is enough to settle the folder, so the pair is not mixed from two: a first folder
    // holding just the key wins over a second holding both. An error from the check counts as "not
    // there".
    if (fs::exists(files.certFile, ignored) || fs::exists(files.keyFile, ignored)) return files;
  }
  return filesIn(folders.identityFolders.empty() ? fs::path() : folders.identityFolders.front());
}

MissingCategoryFileMessage MissingCategoryFileMessageFor(const ProgramFolders& folders) {
  if (folders.way == FolderWay::Portable)
    return {std::string(messages::kCategoryFileMissingCaption),
            std::string(messages::kCategoryFileMissingText)};
  return {std::string(messages::kCategoryFileNotInFolderCaption),
          std::string(messages::kCategoryFileNotInFolderText) + folders.configFolder.string()};
}
