/*
 * Puts libcurl's URL handles and the strings it returns into owning types, and turns its refusals
 * into null or nullopt.
 */
#include "fetch/url_parts.h"

#include <new>

namespace {

struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};

}  // namespace

ParsedUrl ParseUrl(const std::string& text, unsigned int flags) {
  ParsedUrl url(curl_url());
  if (!url) throw std::bad_alloc();
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) return nullptr;
  return url;
}

std::optional<std::string> UrlPart(CURLU* url, CURLUPart part, unsigned int flags) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return std::nullopt;
  // Owned before the copy is made, since building the std::string may throw.
  const std::unique_ptr<char, TextFree> text(raw);
  return std::string(text.get());
}
