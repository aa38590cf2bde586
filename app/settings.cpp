/*
 * Builds the settings from the environment, falling back to the build's defaults. A variable that
 * is set but empty still overrides its default, as only an unset one falls back. The pass phrase
 * takes a path of its own, from the environment straight into a SharedSecret.
 */
#include "app/settings.h"

#include <cstdlib>

#include "fetch/secret_platform.h"

// The defaults are the build's cache variables PRODUCER_SCRAPER_BASE_URL and
// PRODUCER_SCRAPER_DISPLAY_NAME (CMakeLists.txt), and only those.
#if !defined(PRODUCER_SCRAPER_DEFAULT_BASE_URL) || !defined(PRODUCER_SCRAPER_DEFAULT_DISPLAY_NAME)
#error "the build defines PRODUCER_SCRAPER_DEFAULT_BASE_URL and PRODUCER_SCRAPER_DEFAULT_DISPLAY_NAME"
#endif

namespace {

const char* const kPassphraseVariable = "PRODUCER_SCRAPER_KEY_PASSPHRASE";

std::string FromEnvironment(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::move(fallback);
}

}  // namespace

std::string WithoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

Settings LoadSettings() {
  DisableCoreDumps();  // the process is about to hold the pass phrase
  Settings settings;
  settings.baseUrl = WithoutTrailingSlashes(
      FromEnvironment("PRODUCER_SCRAPER_BASE_URL", PRODUCER_SCRAPER_DEFAULT_BASE_URL));
  settings.displayName =
      FromEnvironment("PRODUCER_SCRAPER_DISPLAY_NAME", PRODUCER_SCRAPER_DEFAULT_DISPLAY_NAME);
  if (const char* passphrase = std::getenv(kPassphraseVariable)) {
    // `passphrase` points into the environment block itself, so the copy has to come before the
    // wipe below. Going through FromEnvironment would leave a second copy in an ordinary string.
    settings.keyPassphrase = SharedSecret::Copy(passphrase);
  }
  WipeEnvironmentVariable(kPassphraseVariable);
  settings.caFile = FromEnvironment("PRODUCER_SCRAPER_CA_FILE", {});
  return settings;
}
