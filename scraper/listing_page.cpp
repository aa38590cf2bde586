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
  // A block begins after its marker and the one character that follows it, and ends at
  // the next marker or the end of the page. Its card link, and the slug up to the
  // link's closing quote, are looked for inside the block only, so every card URL holds
  // bytes of its own block and no block is read twice.
  std::size_t block = page.find(kBlockMarker);
  while (block != std::string_view::npos) {
    const std::size_t begin = std::min(page.size(), block + kBlockMarker.size() + 1);
    block = page.find(kBlockMarker, begin);
    const std::size_t end = block == std::string_view::npos ? page.size() : block;
    const std::string_view inside = page.substr(begin, end - begin);
    const std::size_t link = inside.find(kCardLinkMarker);
    if (link == std::string_view::npos) continue;
    const std::string_view rest = inside.substr(link + kCardLinkMarker.size());
    const std::size_t quote = rest.find('"');
    std::string url(baseUrl);
    url += "/producers/";
    if (quote != std::string_view::npos) url += rest.substr(0, quote);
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
