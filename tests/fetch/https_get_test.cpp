// One HTTPS GET against the local catalog server: the request as the site sees it, the
// TLS checks both ways, redirections, the limits, the proxy and the failures' messages.
#include "fetch/https_get.h"

#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <optional>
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
                   "Redirect to another site refused: http://127.0.0.1:*", ""},
        ServedCase{"CutOff", Fault::CutOffAfter(10), false, 200,
                   "transfer closed with *", ""},
        ServedCase{"Stall", Fault::Stalls(5s), false, 0, "Operation too slow*", ""},
        // libcurl itself says only "Out of memory" for a header line past its buffer.
        ServedCase{"EndlessHeaderLine", Fault::WithLongHeader(1 << 20), false, 200,
                   "Response header line longer than 102400 bytes", ""}),
    [](const testing::TestParamInfo<ServedCase>& test) { return test.param.name; });

// Data that keeps trickling in holds an attempt no longer than its bound: it fails then
// with the client's own time-out text, with what had arrived.
TEST(HttpsGet, AnAttemptEndsAtItsBoundHoweverItsDataTrickles) {
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  server.SetFault("/page", Fault::Drips(1s));
  FetchConfig config = TestFetchConfig();
  config.timings.noDataTimeout = 60s;
  config.timings.attemptTimeout = 2500ms;
  const auto outcome = Fetch(server.Url("/page"), config);
  EXPECT_FALSE(outcome.completed);
  EXPECT_FALSE(outcome.aborted);
  EXPECT_EQ(outcome.status, 200);
  EXPECT_TRUE(outcome.failure.starts_with("Operation timed out after ")) << outcome.failure;
  EXPECT_FALSE(outcome.body.empty());  // it did drip
  EXPECT_LT(outcome.body.size(), kPage.size());
}

struct RetryAfterServedCase {
  const char* name;
  Fault fault;
  std::optional<std::chrono::seconds> retryAfter;
};

class HttpsGetRetryAfter : public testing::TestWithParam<RetryAfterServedCase> {};

TEST_P(HttpsGetRetryAfter, IsReadForTooManyRequestsAndUnavailableOnly) {
  const RetryAfterServedCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/page", kPage);
  server.SetFault("/page", c.fault);
  EXPECT_EQ(Fetch(server.Url("/page")).retryAfter, c.retryAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpsGetRetryAfter,
    testing::Values(
        RetryAfterServedCase{"Unavailable", Fault::WithRetryAfter(503, "120"), 120s},
        RetryAfterServedCase{"TooManyRequests", Fault::WithRetryAfter(429, "7"), 7s},
        RetryAfterServedCase{"PastDate",
                             Fault::WithRetryAfter(503, "Sun, 06 Nov 1994 08:49:37 GMT"), 0s},
        RetryAfterServedCase{"Unreadable", Fault::WithRetryAfter(503, "soon"), std::nullopt},
        RetryAfterServedCase{"NoField", Fault::WithStatus(503), std::nullopt},
        RetryAfterServedCase{"OtherStatus", Fault::WithRetryAfter(404, "120"), std::nullopt},
        RetryAfterServedCase{"Found", Fault::WithRetryAfter(302, "120"), std::nullopt}),
    [](const testing::TestParamInfo<RetryAfterServedCase>& testCase) {
      return testCase.param.name;
    });

TEST(HttpsGet, ReadsARetryAfterDateAgainstTheClock) {
  CatalogTestServer server;
  const std::time_t inAnHour = std::time(nullptr) + 3600;
  std::tm parts{};
  gmtime_r(&inAnHour, &parts);
  char date[64];
  ASSERT_GT(std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &parts), 0u);
  server.SetFault("/page", Fault::WithRetryAfter(429, date));
  const auto outcome = Fetch(server.Url("/page"));
  ASSERT_TRUE(outcome.retryAfter.has_value()) << date;
  EXPECT_LE(*outcome.retryAfter, 3600s);
  EXPECT_GE(*outcome.retryAfter, 3500s);  // however slow the request was
}

// A Location with "{self}" and "{other}" standing for the ports of the fetched server and
// of a second one.
std::string WithPorts(std::string text, int self, int other) {
  for (const auto& [name, port] : {std::pair{"{self}", self}, std::pair{"{other}", other}}) {
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
      text.replace(at, std::string_view(name).size(), std::to_string(port));
    }
  }
  return text;
}

struct RedirectCase {
  const char* name;
  std::string location;  // as the fetched server sends it
  std::string resolved;  // where it leads
};

class HttpsGetRedirectWithin : public testing::TestWithParam<RedirectCase> {};

TEST_P(HttpsGetRedirectWithin, IsFollowedWithTheSameReferer) {
  const RedirectCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/dir/landing", kPage);
  server.SetFault("/dir/page", Fault::RedirectTo(WithPorts(c.location, server.Port(), 0)));
  const std::string url = server.Url("/dir/page");
  const auto outcome = Fetch(url);
  EXPECT_TRUE(outcome.completed) << outcome.failure;
  EXPECT_EQ(outcome.status, 200);
  EXPECT_EQ(outcome.body, kPage);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, c.resolved);
  for (const auto& request : requests) EXPECT_EQ(request.Header("Referer"), url);
}

INSTANTIATE_TEST_SUITE_P(
    SameOrigin, HttpsGetRedirectWithin,
    testing::Values(
        RedirectCase{"AbsolutePath", "/dir/landing", "/dir/landing"},
        RedirectCase{"RelativePath", "landing", "/dir/landing"},
        RedirectCase{"DotSegments", "../dir/./landing", "/dir/landing"},
        RedirectCase{"SchemeRelative", "//127.0.0.1:{self}/dir/landing", "/dir/landing"},
        RedirectCase{"Absolute", "https://127.0.0.1:{self}/dir/landing", "/dir/landing"},
        RedirectCase{"UpperCaseScheme", "HTTPS://127.0.0.1:{self}/dir/landing", "/dir/landing"}),
    [](const testing::TestParamInfo<RedirectCase>& testCase) {
      return testCase.param.name;
    });

class HttpsGetRedirectAway : public testing::TestWithParam<RedirectCase> {};

TEST_P(HttpsGetRedirectAway, FailsBeforeAnyRequestLeavesTheOrigin) {
  const RedirectCase& c = GetParam();
  CatalogTestServer server, other;
  server.SetPage("/dir/landing", kPage);
  other.SetPage("/dir/landing", kPage);
  const std::string location = WithPorts(c.location, server.Port(), other.Port());
  server.SetFault("/dir/page", Fault::RedirectTo(location));
  const auto outcome = Fetch(server.Url("/dir/page"));
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.status, 302);
  EXPECT_EQ(outcome.failure, "Redirect to another site refused: " +
                                 WithPorts(c.resolved, server.Port(), other.Port()));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(other.Requests().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    OtherOrigin, HttpsGetRedirectAway,
    testing::Values(
        RedirectCase{"OtherPort", "https://127.0.0.1:{other}/dir/landing",
                     "https://127.0.0.1:{other}/dir/landing"},
        RedirectCase{"SchemeRelativeOtherPort", "//127.0.0.1:{other}/dir/landing",
                     "https://127.0.0.1:{other}/dir/landing"},
        // The same server under another name (its certificate names both): another host.
        RedirectCase{"OtherHostName", "https://localhost:{self}/dir/landing",
                     "https://localhost:{self}/dir/landing"},
        RedirectCase{"PlainHttp", "http://127.0.0.1:{self}/dir/landing",
                     "http://127.0.0.1:{self}/dir/landing"},
        RedirectCase{"CredentialsBeforeOtherHost", "https://127.0.0.1:{self}@localhost:{other}/",
                     "https://127.0.0.1:{self}@localhost:{other}/"}),
    [](const testing::TestParamInfo<RedirectCase>& testCase) {
      return testCase.param.name;
    });

TEST(HttpsGet, RefusesALaterRedirectThatLeavesTheOrigin) {
  CatalogTestServer server, other;
  other.SetPage("/p", kPage);
  server.SetFault("/p", Fault::RedirectTo("/hop"));
  const std::string away = other.Url("/p");
  server.SetFault("/hop", Fault::RedirectTo(away));
  const auto outcome = Fetch(server.Url("/p"));
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failure, "Redirect to another site refused: " + away);
  EXPECT_EQ(server.RequestCount("/hop"), 1);
  EXPECT_EQ(other.Requests().size(), 0u);
}

TEST(HttpsGet, FailsARedirectToAnUnreadableAddress) {
  CatalogTestServer server;
  server.SetFault("/p", Fault::RedirectTo("https://127.0.0.1:99999/p"));
  const auto outcome = Fetch(server.Url("/p"));
  EXPECT_FALSE(outcome.completed);
  EXPECT_EQ(outcome.failure, "Redirect to an address that cannot be read");
  EXPECT_EQ(server.Requests().size(), 1u);
}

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
  config.keyPassphrase = SharedSecret::Copy(c.passphrase);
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
        ClientCertCase{"MissingFiles", "absent-cert.pem", "absent-key.pem", "Absent-Secret-58"},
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
