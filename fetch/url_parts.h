// libcurl's URL parser in owning types, for the fetch layer's readings of addresses
// (redirect locations, origins, the site address). Not a public interface of the layer.
//
// Pure functions, callable from any thread (libcurl's URL functions need no global set-up).
// Errors: what cannot be parsed gives a null URL or no part; std::bad_alloc is thrown when
// libcurl cannot make a URL handle.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using ParsedUrl = std::unique_ptr<CURLU, UrlCleanup>;

// `text` parsed as an absolute URL with libcurl's `flags`; null when it is not one.
ParsedUrl ParseUrl(const std::string& text, unsigned int flags = 0);

// One part of `url`; none when it has no such part.
std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0);
