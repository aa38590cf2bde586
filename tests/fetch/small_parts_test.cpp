// The proxy file, the settings and the log time stamp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "fetch/log_timestamp.h"
#include "fetch/proxy_file.h"
#include "fetch/settings.h"

namespace {

// `name` becomes the last part of the test's name, so it must be unique and hold only letters and
// digits.
struct ProxyCase {
  const char* name;
  std::string text;
  bool useProxy;
  std::string host;
  std::string port;
  std::string firstLine;
};

class ProxyText : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyText, SplitsTheFirstLineAtItsFirstColon) {
  const ProxyCase& c = GetParam();
  const ProxySetting setting = ParseProxyText(c.text);
  EXPECT_EQ(setting.useProxy, c.useProxy);
  EXPECT_EQ(setting.host, c.host);
  EXPECT_EQ(setting.port, c.port);
  EXPECT_EQ(setting.firstLine, c.firstLine);
  // The address joins the two parts unchanged, so "h:1:2" comes back whole. It is empty without a
  // proxy, even when the first line has text, as in the NoColon row.
  EXPECT_EQ(setting.Address(), c.useProxy ? c.host + ":" + c.port : "");
}

// The first line ends at the first CR or LF, and later lines are not consulted: "other:1" in the
// second line does not make a proxy. Blanks around the host and the port stay, while a leading
// UTF-8 byte order mark is dropped from both the host and the first line. In that row's literal
// the 'h' ends the hex escape; a host starting with a hex digit would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProxyText,
    testing::Values(
        ProxyCase{"HostAndPort", "proxy.local:3128\r\n", true, "proxy.local", "3128", "proxy.local:3128"},
        ProxyCase{"Empty", "", false, "", "", ""},
        ProxyCase{"NoColon", "proxy.local 3128\nother:1\n", false, "", "", "proxy.local 3128"},
        ProxyCase{"EmptyFirstLine", "\nproxy.local:3128\n", false, "", "", ""},
        ProxyCase{"EmptyFirstLineCr", "\rproxy.local:3128", false, "", "", ""},
        ProxyCase{"BlanksKept", " 10.0.0.1 : 8080 \n", true, " 10.0.0.1 ", " 8080 ", " 10.0.0.1 : 8080 "},
        ProxyCase{"FirstColonOnly", "h:1:2", true, "h", "1:2", "h:1:2"},
        ProxyCase{"ByteOrderMark", "\xEF\xBB\xBFh:8", true, "h", "8", "h:8"}),
    [](const testing::TestParamInfo<ProxyCase>& info) { return info.param.name; });

TEST(ProxyFile, MissingOrUnreadableMeansNoProxy) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("proxy-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // A regular file, so that "plain/proxy.txt" below fails because its parent is no folder, not
  // because a name is absent.
  std::ofstream(folder / "plain") << "x";
  std::ofstream(folder / "proxy.txt") << "127.0.0.1:3128\n";
  // A successful read first shows that the failures below come from their paths and not from the
  // folder.
  EXPECT_TRUE(ReadProxyFile(folder / "proxy.txt").useProxy);
  for (const auto& path : {folder / "absent.txt", folder, folder / "plain" / "proxy.txt",
                           std::filesystem::path()}) {
    const ProxySetting setting = ReadProxyFile(path);
    EXPECT_FALSE(setting.useProxy) << path;
    EXPECT_EQ(setting.firstLine, "") << path;
  }
  std::filesystem::remove_all(folder);
}

TEST(Settings, EnvironmentOverridesAndThePassphraseLeavesTheEnvironment) {
  // Both trailing slashes must go: "8443//" is expected back as "8443".
  setenv("PRODUCER_SCRAPER_BASE_URL", "https://catalog.example:8443//", 1);
  setenv("PRODUCER_SCRAPER_DISPLAY_NAME", "Каталог", 1);
  setenv("PRODUCER_SCRAPER_KEY_PASSPHRASE", "s3cret-pass", 1);
  setenv("PRODUCER_SCRAPER_CA_FILE", "/etc/extra-ca.pem", 1);
  const Settings settings = LoadSettings();
  EXPECT_EQ(settings.baseUrl, "https://catalog.example:8443");
  EXPECT_EQ(settings.displayName, "Каталог");
  EXPECT_EQ(settings.keyPassphrase.View(), "s3cret-pass");
  EXPECT_EQ(settings.caFile, "/etc/extra-ca.pem");
  // LoadSettings has removed this variable itself, so the clean-up below leaves it out.
  EXPECT_EQ(std::getenv("PRODUCER_SCRAPER_KEY_PASSPHRASE"), nullptr);
  for (const char* name : {"PRODUCER_SCRAPER_BASE_URL", "PRODUCER_SCRAPER_DISPLAY_NAME",
                           "PRODUCER_SCRAPER_CA_FILE"}) {
    unsetenv(name);
  }
}

TEST(Settings, DefaultsComeFromTheBuild) {
  // Clears what the calling shell may have set, which would otherwise override the defaults.
  unsetenv("PRODUCER_SCRAPER_BASE_URL");
  unsetenv("PRODUCER_SCRAPER_DISPLAY_NAME");
  unsetenv("PRODUCER_SCRAPER_KEY_PASSPHRASE");
  unsetenv("PRODUCER_SCRAPER_CA_FILE");
  const Settings settings = LoadSettings();
  EXPECT_EQ(settings.baseUrl, PRODUCER_SCRAPER_EXPECTED_BASE_URL);
  EXPECT_EQ(settings.displayName, PRODUCER_SCRAPER_EXPECTED_DISPLAY_NAME);
  EXPECT_EQ(settings.keyPassphrase.View(), "");
  EXPECT_TRUE(settings.caFile.empty());
}

// Runs each test in UTC, so that the expected times hold on a machine in any zone. The zone
// belongs to the whole process, so it is put back afterwards.
class LogTimestamp : public testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (zone != nullptr) savedZone_ = zone;
    // Tells an unset TZ from an empty one, which the saved string alone cannot.
    hadZone_ = zone != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool hadZone_ = false;
  std::string savedZone_;
};

TEST_F(LogTimestamp, FallsBackToTheCLocale) {
  const std::time_t moment = 1700000000;  // 2023-11-14 22:13:20 UTC
  // A locale that is not installed gives the same text as "C", whose short date is month/day/year.
  EXPECT_EQ(FormatLogTimestampInLocale(moment, "xx_XX.NOT-INSTALLED"), "11/14/23 22:13:20");
  EXPECT_EQ(FormatLogTimestampInLocale(moment, "C"), "11/14/23 22:13:20");
}

TEST_F(LogTimestamp, HasTheShortDateABlankAndTheTime) {
  const std::string stamp = FormatLogTimestamp();
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\S+ \d\d:\d\d:\d\d)"))) << stamp;
  // Time 0 is midnight in UTC. Only the last 8 characters are compared, because the date before
  // them depends on the locale.
  EXPECT_EQ(FormatLogTimestamp(0).substr(FormatLogTimestamp(0).size() - 8), "00:00:00");
}

}  // namespace
