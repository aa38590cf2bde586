// The program's settings: each has a build-time default and can be overridden by an
// environment variable at start-up.
//
//   baseUrl        PRODUCER_SCRAPER_BASE_URL         scheme and host, no "/" at the end
//   displayName    PRODUCER_SCRAPER_DISPLAY_NAME     shown in the window caption
//   keyPassphrase  PRODUCER_SCRAPER_KEY_PASSPHRASE   of the TLS client key; no default
//   caFile         PRODUCER_SCRAPER_CA_FILE          extra trusted CA (PEM); none by default
//
// Contract: LoadSettings() is called once, by the program entry, before any thread starts
// (it changes the environment). It removes the pass-phrase variable from the environment,
// so that no child process inherits it. The pass phrase is a secret: never log or show it.
#pragma once

#include <filesystem>
#include <string>

struct Settings {
  std::string baseUrl;
  std::string displayName;
  std::string keyPassphrase;
  std::filesystem::path caFile;
};

// Trailing slashes of a base URL are dropped: "https://host/" becomes "https://host".
std::string WithoutTrailingSlashes(std::string url);

Settings LoadSettings();
