/*
 * Merges three sources of settings into one Settings value. TakeEnvironmentSettings reads the
 * process's variables once and removes the pass phrase from them; EffectiveSettings then lays its
 * result over the values of the settings file and the build's defaults, without touching the
 * environment or the disk. Paths from the file are made absolute or home-based on the way, while a
 * path from the environment is kept as given.
 */
#include "app/settings.h"

#include <cstdlib>

#include "fetch/secret_platform.h"

// The defaults are the build's cache variables PRODUCER_SCRAPER_BASE_URL and
// PRODUCER_SCRAPER_DISPLAY_NAME (CMakeLists.txt), and only those.
#if !defined(PRODUCER_SCRAPER_DEFAULT_BASE_URL) || !defined(PRODUCER_SCRAPER_DEFAULT_DISPLAY_NAME)
#error "the build defines PRODUCER_SCRAPER_DEFAULT_BASE_URL and PRODUCER_SCRAPER_DEFAULT_DISPLAY_NAME"
#endif

namespace fs = std::filesystem;

namespace {

const char* const kPassphraseVariable = "PRODUCER_SCRAPER_KEY_PASSPHRASE";

// A variable that is set but empty counts as given: it yields an empty string, which hides the
// file's value and the default.
std::optional<std::string> FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A path written in the settings file, read against the file's folder.
fs::path FromFile(const std::string& written, const fs::path& fileFolder, const fs::path& home) {
  // With home "/home/u", "~/ca.pem" becomes "/home/u/ca.pem". The slash is cut off along with "~",
  // as appending a path that begins with "/" would replace the home folder. "~name/x" is an
  // ordinary relative path, and so is "~/x" when no home is given.
  if (!home.empty() && (written == "~" || written.starts_with("~/")))
    return (home / written.substr(written.size() > 1 ? 2 : 1)).lexically_normal();
  const fs::path path(written);
  // The ".." parts are resolved in the text only: "../ca.pem" beside a file in /etc/app gives
  // /etc/ca.pem.
  return path.is_absolute() ? path : (fileFolder / path).lexically_normal();
}

}  // namespace

std::string WithoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string_view SiteAddressProblemText(SiteAddressProblem problem) {
  switch (problem) {
    case SiteAddressProblem::None:
      return {};
    case SiteAddressProblem::Empty:
      return "адрес сайта не указан";
    case SiteAddressProblem::NotAnUrl:
      return "адрес сайта пишется так: https://имя-сайта";
    case SiteAddressProblem::NotHttps:
      return "адрес сайта должен начинаться с https://";
    case SiteAddressProblem::NoHost:
      return "в адресе сайта нет имени сайта";
    case SiteAddressProblem::HasUserInfo:
      return "в адресе сайта не пишут имя пользователя и пароль";
    case SiteAddressProblem::HasPath:
      return "адрес сайта — это https:// и имя сайта (с портом), без пути после него";
  }
  // Reached only by a value that is none of the enumerators; with no default label, a compiler can
  // warn when a new one is not handled.
  return {};
}

EnvironmentSettings TakeEnvironmentSettings() {
  DisableCoreDumps();  // the process is about to hold the pass phrase
  EnvironmentSettings settings;
  settings.baseUrl = FromEnvironment("PRODUCER_SCRAPER_BASE_URL");
  settings.displayName = FromEnvironment("PRODUCER_SCRAPER_DISPLAY_NAME");
  if (const char* passphrase = std::getenv(kPassphraseVariable)) {
    settings.keyPassphrase = SharedSecret::Copy(passphrase);
  }
  // Must follow the copy above, since getenv gave a pointer into the environment itself. A second
  // call of this function would find no pass phrase.
  WipeEnvironmentVariable(kPassphraseVariable);
  if (auto caFile = FromEnvironment("PRODUCER_SCRAPER_CA_FILE")) settings.caFile = *caFile;
  return settings;
}

Settings EffectiveSettings(const SettingsValues& file, const fs::path& fileFolder,
                           const EnvironmentSettings& environment, const fs::path& home) {
  Settings settings;
  settings.baseUrl = WithoutTrailingSlashes(
      environment.baseUrl.value_or(file.baseUrl.value_or(PRODUCER_SCRAPER_DEFAULT_BASE_URL)));
  settings.displayName =
      environment.displayName.value_or(file.displayName.value_or(PRODUCER_SCRAPER_DEFAULT_DISPLAY_NAME));
  settings.keyPassphrase = environment.keyPassphrase;
  if (environment.caFile) {
    settings.caFile = *environment.caFile;
  } else if (file.caFile) {
    settings.caFile = FromFile(*file.caFile, fileFolder, home);
  }
  // Kept as written, not read against the file's folder, because a relative name is searched for
  // elsewhere; when not given, the member's own default file name stays.
  if (file.certificate) settings.certificate = *file.certificate;
  if (file.key) settings.key = *file.key;
  if (file.resultsFolder) settings.resultsFolder = FromFile(*file.resultsFolder, fileFolder, home);
  settings.openResults = file.openResults.value_or(true);
  settings.reuseConnections = file.reuseConnections.value_or(false);
  return settings;
}
