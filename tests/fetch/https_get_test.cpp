// One HTTPS GET against the local catalog server: the request as the site sees it, the
// TLS checks both ways, redirections, the limits and the failures' messages.
#include "fetch/https_get.h"

#include <gtest/gtest.h>

#include "tests/fetch/fetch_test_config.h"
#include "tests/support/catalog_pages.h"
#include "tests/support/catalog_test_server.h"

namespace {

const std::string kPage = "<html><body>страница</body></html>\n";

HttpsGetOutcome Fetch(const std::string& url, const FetchConfig& config = TestFetchConfig(),
                      const std::vector<std::string>& headers = {}) {
  HttpsGet client(config, "", headers);
  return client.Get(url, {});
}

TEST(HttpsGet, SendsTheSiteHeadersAndReturnsTheBody) {
  CatalogTestServer server;
  server.SetPage("/producers?page=2", kPage);
  const std::string url = server.Url("/producers?page=2");
  const auto outcome = Fetch(url, TestFetchConfig(), {"X-Extra: one", "X-Other: two"});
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

}  // namespace
