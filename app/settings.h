// The program's settings, each from the first of: an environment variable read at
// start-up, the settings file (settings_file.h), the build's default.
//
//   baseUrl        PRODUCER_SCRAPER_BASE_URL        [site] base_url; default: the build's
//                                                   PRODUCER_SCRAPER_BASE_URL (may be empty)
//   displayName    PRODUCER_SCRAPER_DISPLAY_NAME    [site] display_name; the build's default
//   keyPassphrase  PRODUCER_SCRAPER_KEY_PASSPHRASE  never from the file; none by default
//   caFile         PRODUCER_SCRAPER_CA_FILE         [site] ca_file; none by default
//   certificate                                     [site] certificate; "01cert.pem"
//   key                                             [site] key; "01key.pem"
//   resultsFolder                                   [results] folder; empty: the way's own
//   openResults                                     [results] open; true
//   reuseConnections                                [network] reuse_connections; false
//
// A relative ca_file or folder is taken from the settings file's folder ("~/" from the
// home folder); a relative certificate or key is looked for where the program looks for
// its certificate (program_folders.h). A base URL loses the slashes at its end.
//
// Contract: TakeEnvironmentSettings() is called once, by the program entry, before any
// thread starts (it changes the process and the environment). As the process is about to
// hold the pass phrase, it first turns core dumps off; it keeps the one copy of the pass
// phrase in locked memory, overwrites the variable's value in the environment block (so
// that other processes no longer see it there) and removes the variable, so that no child
// process inherits it. The pass phrase is a secret: never log, show or write it. The rest
// is pure code, callable from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/program_folders.h"
#include "app/settings_file.h"
#include "fetch/shared_secret.h"
#include "fetch/site_address.h"

// What the environment gave at start-up.
struct EnvironmentSettings {
  std::optional<std::string> baseUrl;
  std::optional<std::string> displayName;
  std::optional<std::filesystem::path> caFile;
  SharedSecret keyPassphrase;
};

struct Settings {
  std::string baseUrl;  // scheme and host, no "/" at the end; empty: no site yet
  std::string displayName;
  SharedSecret keyPassphrase;
  std::filesystem::path caFile;
  std::filesystem::path certificate{kCertificateFileName};
  std::filesystem::path key{kKeyFileName};
  std::filesystem::path resultsFolder;  // empty: the way's default (program_folders.h)
  bool openResults = true;
  bool reuseConnections = false;  // a run keeps its connection to the site between pages
};

// Trailing slashes of a base URL are dropped: "https://host/" becomes "https://host".
std::string WithoutTrailingSlashes(std::string url);

// What is wrong with a site address, as the settings file's message and the settings
// dialog say it; empty for None.
std::string_view SiteAddressProblemText(SiteAddressProblem problem);

EnvironmentSettings TakeEnvironmentSettings();

// The settings from `file` (the values of a settings file in `fileFolder`) under
// `environment`, on the build's defaults. `home` serves paths written from "~/".
Settings EffectiveSettings(const SettingsValues& file, const std::filesystem::path& fileFolder,
                           const EnvironmentSettings& environment,
                           const std::filesystem::path& home = {});
