// The proxy file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fetch/proxy_file.h"
#include "tests/support/temp_folder.h"

namespace {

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
  EXPECT_EQ(setting.Address(), c.useProxy ? c.host + ":" + c.port : "");
}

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
    [](const testing::TestParamInfo<ProxyCase>& test) { return test.param.name; });

TEST(ProxyFile, MissingOrUnreadableMeansNoProxy) {
  const TempFolder temp("proxy-file");
  const std::filesystem::path folder = temp.path();
  std::ofstream(folder / "plain") << "x";
  std::ofstream(folder / "proxy.txt") << "127.0.0.1:3128\n";
  EXPECT_TRUE(ReadProxyFile(folder / "proxy.txt").useProxy);
  for (const auto& path : {folder / "absent.txt", folder, folder / "plain" / "proxy.txt",
                           std::filesystem::path()}) {
    const ProxySetting setting = ReadProxyFile(path);
    EXPECT_FALSE(setting.useProxy) << path;
    EXPECT_EQ(setting.firstLine, "") << path;
  }
}

}  // namespace
