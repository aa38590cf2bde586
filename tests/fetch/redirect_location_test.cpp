// Redirect locations read against the answering URL, the origin test that keeps
// redirects on the site, the origin as people read it, and the site address as given.
#include "fetch/redirect_location.h"
#include "fetch/site_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace {

// Two tables of cases drive the tests: one resolves each Location value against the single
// answering URL below, the other compares pairs of URLs as origins. That URL has a port, a
// directory and a query because different cases keep or drop each of them. googletest appends a
// case's name to its test name, so names must be unique within a table and hold only letters and
// digits.
const std::string kAnswering = "https://catalog.example:8443/producers/list?page=2";

// An empty `resolved` means that the location must be refused, which is not the same as resolving
// to an empty string.
struct LocationCase {
  const char* name;
  std::string location;
  std::optional<std::string> resolved;
};

class Location : public testing::TestWithParam<LocationCase> {};

TEST_P(Location, IsReadAgainstTheAnsweringUrl) {
  const LocationCase& c = GetParam();
  EXPECT_EQ(ResolveLocation(kAnswering, c.location), c.resolved);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Location,
    testing::Values(
        LocationCase{"AbsolutePath", "/cards/a", "https://catalog.example:8443/cards/a"},
        LocationCase{"RelativePath", "card?id=1",
                     "https://catalog.example:8443/producers/card?id=1"},
        LocationCase{"DotSegments", "../cards/./b", "https://catalog.example:8443/cards/b"},
        LocationCase{"QueryOnly", "?page=3", "https://catalog.example:8443/producers/list?page=3"},
        LocationCase{"SchemeRelative", "//other.example/x", "https://other.example/x"},
        LocationCase{"Absolute", "http://other.example:81/", "http://other.example:81/"},
        LocationCase{"SpaceEncoded", "/a b", "https://catalog.example:8443/a%20b"},
        LocationCase{"PortOutOfRange", "https://catalog.example:99999/", std::nullopt},
        // Decoding makes the host numeric; the next reading normalizes it, so that the URL
        // followed is the one requested.
        LocationCase{"EncodedDotsInANumericHost", "https://127.0%2e1:8443/x", "https://127.0.0.1:8443/x"},
        LocationCase{"ControlCharacter", "/a\x01" "b", std::nullopt},
        LocationCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<LocationCase>& testCase) { return testCase.param.name; });

// The location here is a good absolute path, so the missing result can come only from the base.
TEST(Location, NeedsAReadableAnsweringUrl) {
  EXPECT_EQ(ResolveLocation("not a url", "/cards/a"), std::nullopt);
}

struct OriginCase {
  const char* name;
  std::string first, second;
  bool same;
};

class Origin : public testing::TestWithParam<OriginCase> {};

// Each pair is compared in both orders, so the answer must not depend on which URL comes first.
TEST_P(Origin, IsSchemeHostAndPort) {
  const OriginCase& c = GetParam();
  EXPECT_EQ(SameOrigin(c.first, c.second), c.same);
  EXPECT_EQ(SameOrigin(c.second, c.first), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, Origin,
    testing::Values(
        OriginCase{"PathAndQueryDiffer", "https://h.example/a?x", "https://h.example/b/c?y#z",
                   true},
        OriginCase{"DefaultPortWritten", "https://h.example/", "https://h.example:443/", true},
        OriginCase{"HostLetterCase", "https://H.Example/", "https://h.example/", true},
        OriginCase{"SchemeLetterCase", "HTTPS://h.example/", "https://h.example/", true},
        OriginCase{"UserInfoIgnored", "https://u:p@h.example/", "https://h.example/", true},
        OriginCase{"OtherScheme", "http://h.example/", "https://h.example/", false},
        OriginCase{"HttpDefaultPort", "http://h.example:443/", "https://h.example/", false},
        OriginCase{"OtherPort", "https://h.example:8443/", "https://h.example/", false},
        OriginCase{"OtherHost", "https://g.example/", "https://h.example/", false},
        OriginCase{"SubDomain", "https://a.h.example/", "https://h.example/", false},
        OriginCase{"TrailingDot", "https://h.example./", "https://h.example/", false},
        OriginCase{"UserInfoLooksLikeTheHost", "https://h.example@g.example/", "https://h.example/",
                   false},
        OriginCase{"Ipv6SameZone", "https://[fe80::1%25eth0]:8443/a",
                   "https://[FE80::1%25eth0]:8443/b", true},
        OriginCase{"Ipv6OtherZone", "https://[fe80::1%25eth0]/", "https://[fe80::1%25eth1]/",
                   false},
        OriginCase{"Ipv6ZoneAdded", "https://[fe80::1%25eth0]/", "https://[fe80::1]/", false},
        OriginCase{"Unreadable", "https://h.example:99999/", "https://h.example:99999/", false}),
    [](const testing::TestParamInfo<OriginCase>& testCase) { return testCase.param.name; });

TEST(Origin, ReadsAsSchemeHostAndAPortOtherThanTheDefault) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://h.example/catalog/a?x=1", "https://h.example"},
      {"https://h.example:443/a", "https://h.example"},
      {"https://h.example:8443/a", "https://h.example:8443"},
      {"http://h.example/a", "http://h.example"},
      {"HTTPS://h.example/", "https://h.example"},
      {"https://u:p@h.example/", "https://h.example"},
      {"https://[::1]:8443/", "https://[::1]:8443"},
      {"catalog/a", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(OriginText(url), origin) << url;
}

TEST(SiteAddressCheck, TakesAnHttpsHostWithItsPortAndTellsWhatIsWrongElse) {
  using enum SiteAddressProblem;
  const std::tuple<std::string, SiteAddressProblem, std::string> cases[] = {
      {"https://catalog.example", None, "https://catalog.example"},
      {"https://catalog.example//", None, "https://catalog.example"},
      {"HTTPS://catalog.example:8443/", None, "HTTPS://catalog.example:8443"},
      {"https://127.0.0.1:48443", None, "https://127.0.0.1:48443"},
      {"https://[::1]:8443", None, "https://[::1]:8443"},
      {"", Empty, ""},
      {"catalog.example", NotAnUrl, ""},
      {"https://catalog example", NotAnUrl, ""},
      {"https://catalog.example:99999", NotAnUrl, ""},
      {"http://catalog.example", NotHttps, ""},
      {"ftp://catalog.example", NotHttps, ""},
      {"https://", NoHost, ""},
      {"https:///", NoHost, ""},
      {"https://user:secret@catalog.example", HasUserInfo, ""},
      {"https://catalog.example/producers", HasPath, ""},
      {"https://catalog.example?page=1", HasPath, ""},
      {"https://catalog.example#top", HasPath, ""},
  };
  for (const auto& [text, problem, address] : cases) {
    SCOPED_TRACE(text);
    const SiteAddress checked = CheckSiteAddress(text);
    EXPECT_EQ(checked.problem, problem);
    EXPECT_EQ(checked.address, address);
  }
}

}  // namespace
