// The program's settings: each has a build-time default and can be overridden by an
// environment variable at start-up.
//
//   baseUrl        PRODUCER_SCRAPER_BASE_URL         scheme and host, no "/" at the end
//   displayName    PRODUCER_SCRAPER_DISPLAY_NAME     shown in the window caption
//   keyPassphrase  PRODUCER_SCRAPER_KEY_PASSPHRASE   of the TLS client key; no default
//   caFile         PRODUCER_SCRAPER_CA_FILE          extra trusted CA (PEM); none by default
//
// Contract: LoadSettings() is called once, by the program entry, before any thread starts
// (it changes the process and the environment). As the process is about to hold the pass
// phrase, it first turns core dumps off; it keeps the one copy of the pass phrase in
// locked memory, overwrites the variable's value in the environment block (so that other
// processes no longer see it there) and removes the variable, so that no child process
// inherits it. The pass phrase is a secret: never log or show it.
#pragma once

#include <filesystem>
#include <string>

#include "fetch/shared_secret.h"

struct Settings {
  std::string baseUrl;
  std::string displayName;
  SharedSecret keyPassphrase;
  std::filesystem::path caFile;
};

// Trailing slashes of a base URL are dropped: "https://host/" becomes "https://host".
std::string WithoutTrailingSlashes(std::string url);

Settings LoadSettings();
