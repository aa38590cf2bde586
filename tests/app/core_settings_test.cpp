// The settings: build-time defaults, environment overrides, the pass phrase taken out of
// the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/settings.h"

namespace {

// Both tests set up the process environment, call LoadSettings and compare the fields. The
// environment is shared by the whole process, so the first test clears what it set and the second
// unsets the names before loading.
TEST(Settings, EnvironmentOverridesAndThePassphraseLeavesTheEnvironment) {
  // Both trailing slashes must go, not just one, while the port stays.
  setenv("PRODUCER_SCRAPER_BASE_URL", "https://catalog.example:8443//", 1);
  setenv("PRODUCER_SCRAPER_DISPLAY_NAME", "Каталог", 1);
  setenv("PRODUCER_SCRAPER_KEY_PASSPHRASE", "s3cret-pass", 1);
  setenv("PRODUCER_SCRAPER_CA_FILE", "/etc/extra-ca.pem", 1);
  const Settings settings = LoadSettings();
  EXPECT_EQ(settings.baseUrl, "https://catalog.example:8443");
  EXPECT_EQ(settings.displayName, "Каталог");
  EXPECT_EQ(settings.keyPassphrase.View(), "s3cret-pass");
  EXPECT_EQ(settings.caFile, "/etc/extra-ca.pem");
  EXPECT_EQ(std::getenv("PRODUCER_SCRAPER_KEY_PASSPHRASE"), nullptr);
  // The pass phrase is not in this list because loading has already removed it.
  for (const char* name : {"PRODUCER_SCRAPER_BASE_URL", "PRODUCER_SCRAPER_DISPLAY_NAME",
                           "PRODUCER_SCRAPER_CA_FILE"}) {
    unsetenv(name);
  }
}

TEST(Settings, DefaultsComeFromTheBuild) {
  // Values from the shell that started the tests would otherwise hide the defaults.
  unsetenv("PRODUCER_SCRAPER_BASE_URL");
  unsetenv("PRODUCER_SCRAPER_DISPLAY_NAME");
  unsetenv("PRODUCER_SCRAPER_KEY_PASSPHRASE");
  unsetenv("PRODUCER_SCRAPER_CA_FILE");
  const Settings settings = LoadSettings();
  // The expected values are macros supplied by the build, so the test follows a build configured
  // with other defaults.
  EXPECT_EQ(settings.baseUrl, PRODUCER_SCRAPER_EXPECTED_BASE_URL);
  EXPECT_EQ(settings.displayName, PRODUCER_SCRAPER_EXPECTED_DISPLAY_NAME);
  EXPECT_EQ(settings.keyPassphrase.View(), "");
  EXPECT_TRUE(settings.caFile.empty());
}

}  // namespace
