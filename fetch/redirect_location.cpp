#include "fetch/redirect_location.h"

#include <curl/curl.h>
#include <strings.h>

#include <memory>
#include <new>

namespace {

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlCleanup>;

struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};
using Text = std::unique_ptr<char, TextFree>;

// Flags libcurl itself reads a redirect's Location with.
constexpr unsigned int kLocationFlags = CURLU_URLENCODE | CURLU_ALLOW_SPACE;

Url Parsed(const std::string& text, unsigned int flags = 0) {
  Url url(curl_url());
  if (!url) throw std::bad_alloc();
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return nullptr;
  return url;
}

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return std::nullopt;
  const Text text(raw);
  return std::string(text.get());
}

// The host part leaves out an IPv6 address's zone ("[fe80::1%25eth0]"), which names the
// link, and so which machine, the address is on: it is part of the origin too.
struct Origin {
  std::optional<std::string> scheme, host, zone, port;

  explicit Origin(CURLU* url)
      : scheme(Part(url, CURLUPART_SCHEME)),
        host(Part(url, CURLUPART_HOST)),
        zone(Part(url, CURLUPART_ZONEID)),
        port(Part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)) {}

  bool Complete() const { return scheme && host && port; }
};

}  // namespace

std::optional<std::string> ResolveLocation(const std::string& answeringUrl,
                                           const std::string& location) {
  Url url = Parsed(answeringUrl);
  // Set on a URL that has one, a reference is read relative to it.
  if (!url || location.empty() ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), kLocationFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  return Part(url.get(), CURLUPART_URL);
}

bool SameOrigin(const std::string& first, const std::string& second) {
  const Url a = Parsed(first), b = Parsed(second);
  if (!a || !b) return false;
  const Origin one(a.get()), other(b.get());
  return one.Complete() && other.Complete() && *one.scheme == *other.scheme &&
         strcasecmp(one.host->c_str(), other.host->c_str()) == 0 && one.zone == other.zone &&
         *one.port == *other.port;
}
