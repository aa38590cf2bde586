// Connections kept between the HTTPS clients of one run, counted at the local catalog
// server: each client here is a new one, as each page's worker makes its own.
#include "fetch/connection_share.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "fetch/https_get.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/fetch/fetch_test_config.h"
#include "tests/fetch/tinyproxy_process.h"

namespace {

using namespace std::chrono_literals;

const std::string kPage = "<html><body>страница</body></html>\n";

FetchConfig Config(std::shared_ptr<ConnectionShare> connections) {
  FetchConfig config = TestFetchConfig();
  config.connections = std::move(connections);
  return config;
}

// Each target by a new client, one after the other; the failure texts of those that did
// not complete.
std::vector<std::string> FetchEach(const CatalogTestServer& server,
                                   const std::vector<std::string>& targets,
                                   const FetchConfig& config, const std::string& proxy = "") {
  std::vector<std::string> failures;
  for (const std::string& target : targets) {
    HttpsGet client(config, proxy, {});
    const HttpsGetOutcome outcome = client.Get(server.Url(target), {});
    if (!outcome.completed || outcome.body != kPage) failures.push_back(target + ": " + outcome.failure);
  }
  return failures;
}

struct KeptCase {
  const char* name;
  bool kept;
  int answersPerConnection;  // the server closes a connection after so many; 0: never
  int connections;           // expected at the server for the 6 pages
  int resumed;               // TLS handshakes that resumed a session
};

class ConnectionShareKept : public testing::TestWithParam<KeptCase> {};

TEST_P(ConnectionShareKept, CountsConnectionsAndResumedSessionsAtTheServer) {
  const KeptCase& c = GetParam();
  CatalogTestServer server(ServerIdentity::Trusted, 30s);
  server.CloseConnectionsAfter(c.answersPerConnection);
  const std::vector<std::string> targets = {"/a", "/b", "/c", "/d", "/e", "/f"};
  for (const std::string& target : targets) server.SetPage(target, kPage);
  auto share = c.kept ? std::make_shared<ConnectionShare>() : nullptr;

  // A closed connection is replaced before a request goes over it: every page at its
  // first request, each with the client certificate that the server demands.
  EXPECT_TRUE(FetchEach(server, targets, Config(share)).empty());
  EXPECT_EQ(server.Requests().size(), targets.size());
  EXPECT_EQ(server.ConnectionCount(), c.connections);
  EXPECT_EQ(server.ResumedHandshakeCount(), c.resumed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionShareKept,
    testing::Values(KeptCase{"NotKept", false, 0, 6, 0},
                    KeptCase{"Kept", true, 0, 1, 0},
                    KeptCase{"KeptServerClosesAfterEverySecondAnswer", true, 2, 3, 2},
                    KeptCase{"KeptServerClosesAfterEachAnswer", true, 1, 6, 5}),
    [](const testing::TestParamInfo<KeptCase>& test) { return std::string(test.param.name); });

// Parallel GETs each hold a connection of their own; later GETs reuse those.
TEST(ConnectionShare, ParallelGetsHoldOneShareEachAndLaterGetsReuseTheirConnections) {
  CatalogTestServer server(ServerIdentity::Trusted, 30s);
  server.SetPage("/page", kPage);
  server.SetPage("/slow", kPage);
  server.SetFault("/slow", Fault::Stalls(300ms));
  auto share = std::make_shared<ConnectionShare>();
  const FetchConfig config = Config(share);
  constexpr int kParallel = 5;
  std::vector<std::string> failures[kParallel];
  {
    std::vector<std::jthread> workers;
    for (int i = 0; i < kParallel; ++i) {
      workers.emplace_back([&, i] { failures[i] = FetchEach(server, {"/slow"}, config); });
    }
  }
  for (const auto& failed : failures) EXPECT_TRUE(failed.empty()) << failed.front();
  EXPECT_EQ(server.ConnectionCount(), kParallel);
  EXPECT_EQ(share->SharesMade(), static_cast<std::size_t>(kParallel));

  EXPECT_TRUE(FetchEach(server, {"/page", "/page", "/page"}, config).empty());
  EXPECT_EQ(server.ConnectionCount(), kParallel);
  EXPECT_EQ(share->SharesMade(), static_cast<std::size_t>(kParallel));
}

// A connection kept for one origin carries no request for another, and a redirection to
// another origin is refused before anything goes there.
TEST(ConnectionShare, KeepsEachOriginOnItsOwnConnections) {
  CatalogTestServer site(ServerIdentity::Trusted, 30s);
  CatalogTestServer other(ServerIdentity::Trusted, 30s);
  site.SetPage("/page", kPage);
  other.SetPage("/page", kPage);
  site.SetFault("/away", Fault::RedirectTo(other.Url("/page")));
  auto share = std::make_shared<ConnectionShare>();
  const FetchConfig config = Config(share);

  ASSERT_TRUE(FetchEach(site, {"/page"}, config).empty());
  HttpsGet client(config, "", {});
  const HttpsGetOutcome away = client.Get(site.Url("/away"), {});
  EXPECT_FALSE(away.completed);
  EXPECT_EQ(away.failure, "Redirect to another site refused: " + other.Url("/page"));
  EXPECT_EQ(other.ConnectionCount(), 0);

  ASSERT_TRUE(FetchEach(other, {"/page"}, config).empty());
  EXPECT_EQ(other.ConnectionCount(), 1);
  EXPECT_EQ(other.Requests().size(), 1u);
  EXPECT_EQ(site.Requests().size(), 2u);
  EXPECT_EQ(site.ConnectionCount(), 1);
}

int Connects(const std::string& proxyLog) {
  const std::regex connect("CONNECT 127\\.0\\.0\\.1:[0-9]+");
  return static_cast<int>(std::distance(
      std::sregex_iterator(proxyLog.begin(), proxyLog.end(), connect), std::sregex_iterator()));
}

TEST(ConnectionShare, ReusesTheTunnelThroughTheProxy) {
  CatalogTestServer server(ServerIdentity::Trusted, 30s);
  for (const char* target : {"/a", "/b", "/c"}) server.SetPage(target, kPage);
  TinyproxyProcess proxy;
  const std::string address = "127.0.0.1:" + std::to_string(proxy.Port());

  EXPECT_TRUE(FetchEach(server, {"/a", "/b", "/c"}, Config(nullptr), address).empty());
  EXPECT_EQ(Connects(proxy.Log()), 3) << proxy.Log();
  EXPECT_EQ(server.ConnectionCount(), 3);

  EXPECT_TRUE(
      FetchEach(server, {"/a", "/b", "/c"}, Config(std::make_shared<ConnectionShare>()), address)
          .empty());
  EXPECT_EQ(Connects(proxy.Log()), 4) << proxy.Log();
  EXPECT_EQ(server.ConnectionCount(), 4);
}

TEST(ConnectionShare, CloseEndsTheKeptConnectionsAndKeepsNoMore) {
  CatalogTestServer server(ServerIdentity::Trusted, 30s);
  server.SetPage("/page", kPage);
  auto share = std::make_shared<ConnectionShare>();
  ASSERT_TRUE(FetchEach(server, {"/page", "/page"}, Config(share)).empty());
  EXPECT_EQ(server.OpenConnectionCount(), 1);

  share->Close();
  EXPECT_TRUE(server.WaitUntilConnectionsClosed(10s));
  // Later clients still fetch, each on a connection of its own that closes with it.
  EXPECT_TRUE(FetchEach(server, {"/page", "/page"}, Config(share)).empty());
  EXPECT_EQ(server.ConnectionCount(), 3);
  EXPECT_TRUE(server.WaitUntilConnectionsClosed(10s));
}

// A share lent when the run closes is closed as it comes back.
TEST(ConnectionShare, AShareLentAtTheCloseIsClosedWhenItComesBack) {
  CatalogTestServer server(ServerIdentity::Trusted, 30s);
  server.SetPage("/slow", kPage);
  server.SetFault("/slow", Fault::Stalls(300ms));
  auto share = std::make_shared<ConnectionShare>();
  std::jthread fetching([&] { EXPECT_TRUE(FetchEach(server, {"/slow"}, Config(share)).empty()); });
  ASSERT_TRUE(server.WaitForRequest("/slow", 10s));
  share->Close();
  fetching.join();
  EXPECT_TRUE(server.WaitUntilConnectionsClosed(10s));
}

}  // namespace
