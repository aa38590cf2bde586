// One HTTPS GET against the local catalog server: the request as the site sees it, the
// TLS checks both ways, redirections, the limits, the proxy and the failures' messages.
#include "fetch/https_get.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/catalog_server/catalog_test_server.h"
#include "tests/fetch/fetch_test_config.h"
#include "tests/fetch/tinyproxy_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kPage = "<html><body>страница</body></html>\n";

HttpsGetOutcome Fetch(const std::string& url, const FetchConfig& config = TestFetchConfig(),
                      const std::string& proxy = "") {
  HttpsGet client(config, proxy, {});
  return client.Get(url, {});
}

TEST(HttpsGet, SendsTheSiteHeadersAndReturnsTheBody) {
  CatalogTestServer server;
  server.SetPage("/producers?page=2", kPage);
  const std::string url = server.Url("/producers?page=2");
  HttpsGet client(TestFetchConfig(), "", {"X-Extra: one", "X-Other: two"});
  const auto outcome = client.Get(url, {});
  EXPECT_TRUE(outcome.completed) << outcome.failure;
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.body, kPage);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& sent = requests[0];
  EXPECT_EQ(sent.target, "/producers?page=2");
  EXPECT_EQ(sent.Header("Accept"), "text/html, */*");
  EXPECT_EQ(sent.Header("Referer"), url);
  EXPECT_EQ(sent.Header("User-Agent"),
            "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/74.0.3729.108 Safari/537.36");
  EXPECT_EQ(sent.Header("X-Extra"), "one");
  EXPECT_EQ(sent.Header("X-Other"), "two");
}

TEST(HttpsGet, OneHandleServesSeveralGets) {
  CatalogTestServer server;
  server.SetPage("/a", kPage);
  server.SetFault("/b", Fault::WithStatus(404));
  HttpsGet client(TestFetchConfig(), "", {});
  EXPECT_TRUE(client.Get(server.Url("/a"), {}).completed);
  EXPECT_EQ(client.Get(server.Url("/b"), {}).failure, "Not Found");
  const auto again = client.Get(server.Url("/a"), {});
  EXPECT_TRUE(again.completed);
  EXPECT_EQ(again.body, kPage);
  EXPECT_EQ(server.Requests().back().Header("Referer"), server.Url("/a"));
}

struct ServedCase {
  const char* name;
  Fault fault;
  bool completed;
  long status;
  std::string failure;  // expected failure text; a prefix when it ends with "*"
  std::string body;     // expected body when completed
};

class HttpsGetServed : public testing::TestWithParam<ServedCase> {};

TEST_P(HttpsGetServed, ReportsTheOutcome) {
  const ServedCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  server.SetFault("/page", c.fault);
  const auto outcome = Fetch(server.Url("/page"));
  EXPECT_EQ(outcome.completed, c.completed) << outcome.failure;
  EXPECT_EQ(outcome.status, c.status);
  if (!c.failure.empty() && c.failure.back() == '*') {
    EXPECT_TRUE(outcome.failure.starts_with(c.failure.substr(0, c.failure.size() - 1)))
        << outcome.failure;
  } else {
    EXPECT_EQ(outcome.failure, c.failure);
  }
  if (c.completed) {
    EXPECT_EQ(outcome.body, c.body);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HttpsGetServed,
    testing::Values(
        ServedCase{"NotFound", Fault::WithStatus(404), false, 404, "Not Found", ""},
        ServedCase{"Unavailable", Fault::WithStatus(503), false, 503, "Service Unavailable", ""},
        ServedCase{"BadRequest", Fault::WithStatus(400), false, 400, "Bad Request", ""},
        // 401 and 407 complete the request: only the page end decides then.
        ServedCase{"Unauthorized", Fault::WithStatus(401), true, 401, "",
                   "<html><body>Ошибка 401</body></html>"},
        ServedCase{"ProxyAuth", Fault::WithStatus(407), true, 407, "",
                   "<html><body>Ошибка 407</body></html>"},
        ServedCase{"FiveRedirects", Fault::Redirects(5), true, 200, "", kPage},
        ServedCase{"SixRedirects", Fault::Redirects(6), false, 302,
                   "Maximum (5) redirects followed", ""},
        ServedCase{"RedirectToHttp", Fault::RedirectToPlainHttp(), false, 302,
                   "Protocol \"http\" not supported*", ""},
        ServedCase{"CutOff", Fault::CutOffAfter(10), false, 200,
                   "transfer closed with *", ""},
        ServedCase{"Stall", Fault::Stalls(5s), false, 0, "Operation too slow*", ""}),
    [](const testing::TestParamInfo<ServedCase>& test) { return test.param.name; });

TEST(HttpsGet, ACutOffBodyKeepsWhatArrived) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  server.SetFault("/page", Fault::CutOffAfter(kPage.size()));  // all bytes, then early close
  const auto outcome = Fetch(server.Url("/page"));
  EXPECT_FALSE(outcome.completed);
  EXPECT_TRUE(outcome.truncated);
  EXPECT_EQ(outcome.body, kPage);
}

TEST(HttpsGet, RefusesABodyOverTheLimit) {
  CatalogTestServer server;
  server.SetPage("/big", "<html>" + std::string(5000, 'x') + "</html>");
  auto config = TestFetchConfig();
  config.maxBodyBytes = 4096;
  const auto refused = Fetch(server.Url("/big"), config);
  EXPECT_FALSE(refused.completed);
  EXPECT_EQ(refused.failure, "Response body larger than 4096 bytes");
  config.maxBodyBytes = 5013;  // exactly the body
  EXPECT_TRUE(Fetch(server.Url("/big"), config).completed);
}

TEST(HttpsGet, RefusesPlainHttpAddresses) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  const auto outcome = Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/page");
  EXPECT_FALSE(outcome.completed);
  EXPECT_TRUE(outcome.failure.starts_with("Protocol \"http\" not supported")) << outcome.failure;
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST(HttpsGet, RefusesAServerFromAnUntrustedCa) {
  CatalogTestServer server(ServerIdentity::Untrusted);
  server.SetPage("/page", kPage);
  const auto outcome = Fetch(server.Url("/page"));
  EXPECT_FALSE(outcome.completed);
  EXPECT_TRUE(outcome.failure.starts_with("SSL certificate problem")) << outcome.failure;
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST(HttpsGet, RefusesAServerWhoseNameDoesNotMatch) {
  CatalogTestServer server;  // its certificate names localhost and 127.0.0.1 only
  server.SetPage("/page", kPage);
  const auto outcome = Fetch("https://127.0.0.2:" + std::to_string(server.Port()) + "/page");
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST(HttpsGet, TrustsTheSystemStoreOnlyWithoutTheExtraCa) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  auto config = TestFetchConfig();
  config.caFile.clear();
  const auto outcome = Fetch(server.Url("/page"), config);
  EXPECT_FALSE(outcome.completed);
  EXPECT_TRUE(outcome.failure.starts_with("SSL certificate problem")) << outcome.failure;
}

struct ClientCertCase {
  const char* name;
  std::string certFile;  // in the test certificates' folder
  std::string keyFile;
  std::string passphrase;
};

class HttpsGetClientCert : public testing::TestWithParam<ClientCertCase> {};

TEST_P(HttpsGetClientCert, IsRefusedWithAClearMessage) {
  const ClientCertCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  auto config = TestFetchConfig();
  config.certFile = TestCertsDir() / c.certFile;
  config.keyFile = TestCertsDir() / c.keyFile;
  config.keyPassphrase = c.passphrase;
  const auto outcome = Fetch(server.Url("/page"), config);
  EXPECT_FALSE(outcome.completed);
  EXPECT_FALSE(outcome.failure.empty());
  if (!c.passphrase.empty()) {
    EXPECT_EQ(outcome.failure.find(c.passphrase), std::string::npos) << outcome.failure;
  }
  EXPECT_EQ(server.Requests().size(), 0u) << outcome.failure;
}

INSTANTIATE_TEST_SUITE_P(
    Refused, HttpsGetClientCert,
    testing::Values(
        ClientCertCase{"WrongPassphrase", "01cert.pem", "01key.pem", "Wrong-Secret-77"},
        ClientCertCase{"NoPassphrase", "01cert.pem", "01key.pem", ""},
        ClientCertCase{"MissingFiles", "absent-cert.pem", "absent-key.pem", "x"},
        // A certificate from a CA the server does not accept: the server refuses it.
        ClientCertCase{"NotAcceptedByServer", "other-server.pem", "other-server.key", ""}),
    [](const testing::TestParamInfo<ClientCertCase>& test) { return test.param.name; });

TEST(HttpsGet, AbortsAStalledTransferWhenAsked) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  server.SetFault("/page", Fault::Stalls(30s));
  auto config = TestFetchConfig();
  config.timings.noDataTimeout = 60s;
  std::stop_source abort;
  auto outcome = std::async(std::launch::async, [&] {
    HttpsGet client(config, "", {});
    return client.Get(server.Url("/page"), abort.get_token());
  });
  for (int i = 0; i < 500 && server.Requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  abort.request_stop();
  ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
  const auto result = outcome.get();
  EXPECT_TRUE(result.aborted);
  EXPECT_FALSE(result.completed);
}

TEST(HttpsGet, GoesThroughTheNamedProxy) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  TinyproxyProcess proxy;
  const std::string address = "127.0.0.1:" + std::to_string(proxy.Port());
  const auto outcome = Fetch(server.Url("/page"), TestFetchConfig(), address);
  EXPECT_TRUE(outcome.completed) << outcome.failure;
  EXPECT_EQ(outcome.body, kPage);
  EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();
}

TEST(HttpsGet, IgnoresProxyVariablesOfTheEnvironment) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  const int deadPort = FreeLoopbackPort();
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(deadPort);
  setenv("https_proxy", deadProxy.c_str(), 1);
  setenv("HTTPS_PROXY", deadProxy.c_str(), 1);
  const auto outcome = Fetch(server.Url("/page"));
  unsetenv("https_proxy");
  unsetenv("HTTPS_PROXY");
  EXPECT_TRUE(outcome.completed) << outcome.failure;
}

TEST(HttpsGet, ReportsAProxyThatDoesNotAnswer) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  const auto outcome =
      Fetch(server.Url("/page"), TestFetchConfig(), "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  EXPECT_FALSE(outcome.completed);
  EXPECT_FALSE(outcome.failure.empty());
  EXPECT_EQ(server.Requests().size(), 0u);
}

}  // namespace
