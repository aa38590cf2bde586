#include "fetch/redirect_location.h"

#include <strings.h>

#include "fetch/url_parts.h"

namespace {

// Flags libcurl itself reads a redirect's Location with.
constexpr unsigned int kLocationFlags = CURLU_URLENCODE | CURLU_ALLOW_SPACE;

// The host part leaves out an IPv6 address's zone ("[fe80::1%25eth0]"), which names the
// link, and so which machine, the address is on: it is part of the origin too.
struct Origin {
  std::optional<std::string> scheme, host, zone, port;

  explicit Origin(CURLU* url)
      : scheme(UrlPart(url, CURLUPART_SCHEME)),
        host(UrlPart(url, CURLUPART_HOST)),
        zone(UrlPart(url, CURLUPART_ZONEID)),
        port(UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)) {}

  bool Complete() const { return scheme && host && port; }
};

// The URL as libcurl reads it when it is given again: a host that only decoding made
// numeric ("127.0%2e1") is normalized at the next reading ("127.0.0.1"). None when it does
// not settle within a few readings.
std::optional<std::string> Settled(std::string url) {
  for (int reading = 0; reading < 4; ++reading) {
    const ParsedUrl parsed = ParseUrl(url);
    std::optional<std::string> again = parsed ? UrlPart(parsed.get(), CURLUPART_URL) : std::nullopt;
    if (!again) return std::nullopt;
    if (*again == url) return url;
    url = std::move(*again);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ResolveLocation(const std::string& answeringUrl,
                                           const std::string& location) {
  ParsedUrl url = ParseUrl(answeringUrl);
  // Set on a URL that has one, a reference is read relative to it.
  if (!url || location.empty() ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), kLocationFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::optional<std::string> resolved = UrlPart(url.get(), CURLUPART_URL);
  return resolved ? Settled(*resolved) : std::nullopt;
}

bool SameOrigin(const std::string& first, const std::string& second) {
  const ParsedUrl a = ParseUrl(first), b = ParseUrl(second);
  if (!a || !b) return false;
  const Origin one(a.get()), other(b.get());
  return one.Complete() && other.Complete() && *one.scheme == *other.scheme &&
         strcasecmp(one.host->c_str(), other.host->c_str()) == 0 && one.zone == other.zone &&
         *one.port == *other.port;
}

std::optional<std::string> OriginText(const std::string& url) {
  const ParsedUrl parsed = ParseUrl(url);
  if (!parsed) return std::nullopt;
  const std::optional<std::string> scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
  const std::optional<std::string> host = UrlPart(parsed.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  std::string text = *scheme + "://" + *host;
  if (const auto port = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) text += ":" + *port;
  return text;
}
