// The listing page step on any page (up to 1 MB, see fuzz_listing_page.options): every
// card URL is a card of the catalog, every queued page a path on the catalog's host,
// queued once, the log text counts cards, and what the page adds is bounded by the page.
//
// The bounds, with P the page's size in bytes:
// - card URLs: each is the prefix base URL + "/producers/" and a slug from inside its own
//   block, and each block spends at least 39 bytes of the page besides the slug (the
//   21-byte block marker, the character after it, the 17-byte link marker), so
//   sum over the card URLs of (size - prefix size + 39) <= P. With this base URL the
//   prefix is 31 bytes, so the card URLs together take at most P minus 8 bytes a card.
// - the queued URL: the base URL and a link that lies in the page between an opening
//   quote and the 15-byte next marker, so its size - base size + 16 <= P.
// The two are bounded apart: when the last card link is also the next link, the queued
// URL repeats that card's slug, so the sum of both can pass P by that one URL.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scraper/listing_page.h"

namespace {
const std::string kBase = "https://catalog.test";
const std::string kCardPrefix = kBase + "/producers/";
constexpr std::size_t kMarkupPerCard = 39;
constexpr std::size_t kMarkupPerNextLink = 16;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  ListingLists lists;
  lists.SeenListingUrls.Append(kBase + "/producers");
  lists.CardUrls.push_back("earlier");

  const std::string log = ReadListingPage(page, kBase, lists);
  Check(log == "Найдено " + std::to_string(lists.CardUrls.size()) + " производителей");
  Check(lists.CardUrls.front() == "earlier");
  std::size_t cardBytes = 0;
  for (std::size_t i = 1; i < lists.CardUrls.size(); ++i) {
    Check(StartsWith(lists.CardUrls[i], kCardPrefix));
    cardBytes += lists.CardUrls[i].size() - kCardPrefix.size() + kMarkupPerCard;
  }
  Check(cardBytes <= page.size());
  Check(lists.PendingUrls.size() <= 1);
  Check(lists.SeenListingUrls.Count() == 1 + lists.PendingUrls.size());
  for (const std::string& url : lists.PendingUrls) {
    Check(StartsWith(url, kBase + "/") && !StartsWith(url, kBase + "//"));
    Check(lists.SeenListingUrls.Contains(url));
    Check(url.size() - kBase.size() + kMarkupPerNextLink <= page.size());
  }

  // The same page again queues nothing more and leaves a page count once set.
  const int count = lists.ListingPageCount;
  const std::size_t cards = lists.CardUrls.size();
  ReadListingPage(page, kBase, lists);
  Check(lists.PendingUrls.size() <= 1);
  Check(lists.CardUrls.size() == 2 * cards - 1);
  if (count != 0) Check(lists.ListingPageCount == count);
  return 0;
}
