// Redirects on any Location values, followed as the HTTPS client follows them: from the URL
// it was asked to fetch, each Location is read against the URL that answered and followed
// only when SameOrigin says it stays on the asked URL's origin. Every URL followed so
// holds that origin when its text is read here on its own (the authority after "://" up to
// the first "/", "?" or "#", without user information), names its host and its request
// target without blanks, controls or bytes above ASCII (the user information goes out
// encoded as credentials, the fragment not at all), and reads back as itself; the origin test is symmetric. A plain
// path (letters, digits, "-._~/?=&", not beginning with "//") is always followed.
//
// Input: one byte choosing the asked URL, then up to three Location values separated by
// zero bytes, followed one after the other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fetch/redirect_location.h"
#include "fuzz/text/fuzz_input.h"

namespace {

struct AskedUrl {
  const char* url;
  const char* scheme;
  const char* host;  // in lower case
  const char* port;
};

constexpr AskedUrl kAsked[] = {
    {"https://catalog.test/producers", "https", "catalog.test", "443"},
    {"https://catalog.test:8443/catalog/c0?page=2", "https", "catalog.test", "8443"},
    {"HTTPS://Catalog.Test:443/a/b/", "https", "catalog.test", "443"},
    {"https://127.0.0.1:48443/catalog/moloko", "https", "127.0.0.1", "48443"},
    {"https://[::1]:8443/producers?page=3#end", "https", "[::1]", "8443"},
    {"http://catalog.test/producers", "http", "catalog.test", "80"},
};

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// An absolute URL's text read on its own: the scheme before "://"; the authority up to the
// first "/", "?" or "#", its user information up to its last "@", then the host (an IPv6
// address in brackets, with its zone) and the port after the host's colon, the scheme's
// default when there is none; the target is what the request names on that host, up to a
// fragment ("#...", which stays with the client).
struct UrlText {
  std::string scheme, host, port;
  std::string_view target;
};

std::optional<UrlText> ReadUrlText(std::string_view url) {
  const std::size_t slashes = url.find("://");
  if (slashes == std::string_view::npos) return std::nullopt;
  std::string_view authority = url.substr(slashes + 3);
  const std::size_t end = std::min(authority.find_first_of("/?#"), authority.size());
  const std::string_view rest = authority.substr(end);
  UrlText text{Lower(url.substr(0, slashes)), {}, {}, rest.substr(0, rest.find('#'))};
  authority = authority.substr(0, end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  const std::size_t bracket = authority.rfind(']'), colon = authority.rfind(':');
  const bool hasPort =
      colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  text.host = Lower(hasPort ? authority.substr(0, colon) : authority);
  const std::string_view defaultPort = text.scheme == "https" ? "443" : "80";
  text.port = hasPort ? authority.substr(colon + 1) : defaultPort;
  return text;
}

// Text that goes into a request line or a Host field as it stands.
bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
}

bool IsPlainPath(std::string_view location) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/?=&";
  return !location.empty() && location.find_first_not_of(kPlain) == std::string_view::npos &&
         !location.starts_with("//");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const AskedUrl& asked = kAsked[data[0] % std::size(kAsked)];
  const std::string url = asked.url;
  std::string address = url;
  for (const std::string_view location : SplitFuzzInput<3>(data + 1, size - 1)) {
    const std::optional<std::string> next = ResolveLocation(address, std::string(location));
    const bool followed = next && SameOrigin(*next, url);
    if (next) Check(SameOrigin(url, *next) == followed);
    if (IsPlainPath(location)) Check(followed);
    if (!followed) return 0;
    const std::optional<UrlText> text = ReadUrlText(*next);
    Check(text && text->scheme == asked.scheme && text->host == asked.host &&
          text->port == asked.port);
    Check(IsPrintableAscii(text->host) && IsPrintableAscii(text->target));
    Check(ResolveLocation(address, *next) == next);
    address = *next;
  }
  return 0;
}
