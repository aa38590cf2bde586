// The listing page step: reads one successfully fetched listing page and extends the
// run's lists with the producer card links on it, the page's next link (when not queued
// before in the run) and, once, the number of listing pages. Pure code on the caller's
// lists; any thread may call it for lists it owns. Missing markers add nothing; the step
// never fails.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "scraper/seen_url_list.h"

// The lists of one run that the listing crawl reads and extends.
struct ListingLists {
  std::deque<std::string> PendingUrls;   // URLs still to fetch, first in first out
  SeenUrlList SeenListingUrls;           // every listing URL queued in the run
  std::vector<std::string> CardUrls;     // card URLs in discovery order, duplicates kept
  int ListingPageCount = 0;              // set once, from the first page that names it
};

// Runs the step on `page` (the decoded page text). `baseUrl` is the catalog's scheme and
// host without a slash at the end. Returns the log text "Найдено N производителей", N
// being the number of entries now in CardUrls.
std::string ReadListingPage(std::string_view page, std::string_view baseUrl, ListingLists& lists);

// The parts of the step, in the order the step runs them.
// A producer block runs from its marker to the next one or the page's end; its card URL
// comes from the first card link inside it (an empty slug when the link's closing quote
// is not inside it either), and a block without a link of its own adds nothing. Each
// card URL is the prefix baseUrl + "/producers/" and a slug out of its own block, which
// spends 39 more bytes of the page (block marker, the character after it, link marker):
// the card URLs of a page take at most its size plus (prefix size - 39) bytes each.
void AppendCardUrls(std::string_view page, std::string_view baseUrl, ListingLists& lists);
void QueueNextPage(std::string_view page, std::string_view baseUrl, ListingLists& lists);
void ReadListingPageCount(std::string_view page, ListingLists& lists);
