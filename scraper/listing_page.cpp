#include "scraper/listing_page.h"

#include <algorithm>
#include <charconv>

#include "text/marker_extraction.h"

namespace {

constexpr std::string_view kBlockMarker = "<div class=\"card_item";
constexpr std::string_view kCardLinkMarker = "href=\"/producers/";
constexpr std::string_view kNextLinkEnd = "\">Вперёд ";

// A next link is followed only when it is a path on the catalog's own host: one slash
// and then anything but a second slash. "//host", "@host" or ".host" after the base URL
// could name another host, which would then receive the client certificate.
bool IsSameHostPath(std::string_view link) {
  return !link.empty() && link[0] == '/' && (link.size() == 1 || link[1] != '/');
}

// The label read as a decimal integer; 0 when it is empty or not an integer.
int ParseDecimal(std::string_view label) {
  if (!label.empty() && label[0] == '+') label.remove_prefix(1);
  int value = 0;
  const char* end = label.data() + label.size();
  auto [stop, error] = std::from_chars(label.data(), end, value);
  if (label.empty() || error != std::errc() || stop != end) return 0;
  return value;
}

}  // namespace

void AppendCardUrls(std::string_view page, std::string_view baseUrl, ListingLists& lists) {
  // Each block marker is consumed together with one character after it; the link taken
  // for a block is the first card link after that point, wherever it lies. The position
  // of that link is kept while it still lies ahead, so a page of many blocks without
  // links is read once.
  std::size_t offset = 0;
  std::size_t link = 0;
  bool linkKnown = false;
  std::string slug;
  while (true) {
    const std::size_t block = page.find(kBlockMarker, offset);
    if (block == std::string_view::npos) return;
    offset = std::min(page.size(), block + kBlockMarker.size() + 1);
    if (!linkKnown || link < offset) {
      const std::size_t found = page.find(kCardLinkMarker, offset);
      if (found == std::string_view::npos) return;  // no card link in the rest of the page
      link = found;
      linkKnown = true;
      const std::size_t slugBegin = link + kCardLinkMarker.size();
      const std::size_t quote = page.find('"', slugBegin);
      slug = quote == std::string_view::npos ? std::string()
                                             : std::string(page.substr(slugBegin, quote - slugBegin));
    }
    std::string url(baseUrl);
    url += "/producers/";
    url += slug;
    lists.CardUrls.push_back(std::move(url));
  }
}

void QueueNextPage(std::string_view page, std::string_view baseUrl, ListingLists& lists) {
  const std::string link = ExtractBetweenBackward(page, kNextLinkEnd, "", "\"");
  if (!IsSameHostPath(link)) return;
  std::string url(baseUrl);
  url += link;
  if (lists.SeenListingUrls.Contains(url)) return;
  lists.PendingUrls.push_back(url);
  lists.SeenListingUrls.Append(url);
}

void ReadListingPageCount(std::string_view page, ListingLists& lists) {
  if (lists.ListingPageCount != 0) return;
  lists.ListingPageCount = ParseDecimal(ExtractBetweenBackward(page, kNextLinkEnd, "</a>", ">"));
}

std::string ReadListingPage(std::string_view page, std::string_view baseUrl, ListingLists& lists) {
  AppendCardUrls(page, baseUrl, lists);
  QueueNextPage(page, baseUrl, lists);
  ReadListingPageCount(page, lists);
  return "Найдено " + std::to_string(lists.CardUrls.size()) + " производителей";
}
