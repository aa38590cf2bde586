// The listing page step on any page: every card URL is a card of the catalog, every
// queued page a path on the catalog's host, queued once, and the log text counts cards.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scraper/listing_page.h"

namespace {
const std::string kBase = "https://catalog.test";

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
  for (std::size_t i = 1; i < lists.CardUrls.size(); ++i) {
    Check(StartsWith(lists.CardUrls[i], kBase + "/producers/"));
  }
  Check(lists.PendingUrls.size() <= 1);
  Check(lists.SeenListingUrls.Count() == 1 + lists.PendingUrls.size());
  for (const std::string& url : lists.PendingUrls) {
    Check(StartsWith(url, kBase + "/") && !StartsWith(url, kBase + "//"));
    Check(lists.SeenListingUrls.Contains(url));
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
