// Pages of the catalog site, built from a catalog held in memory: listing pages with
// producer blocks and pagination, and producer card pages with the breadcrumb, heading,
// descriptor and property table. The local catalog server serves them; tests build
// fixture pages with the same code, so the markers the scraper relies on are written in
// one place only.
//
// Contract: pure functions, callable from any thread. Every text is UTF-8 and is written
// into the page HTML-escaped (& < > "), except the breadcrumb names, which a card page
// carries in attributes and which are escaped the same way.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ProducerCard {
  std::string slug;                     // the card lives at "/producers/<slug>"
  std::vector<std::string> breadcrumb;  // names of positions 1, 2, ...: root, region,
                                        // city, then up to three category levels
  std::string name;
  std::string description;
  std::string legalEntity;
  std::string inn;
  std::string address;
  std::string phone;
  std::string whatsapp;
  std::string email;
  std::string website;  // a full address ("https://...") or empty
};

struct CatalogCategory {
  std::string label;      // as categories.txt shows it
  std::string path;       // the first listing page, e.g. "/catalog/dairy"
  std::vector<ProducerCard> producers;
};

struct Catalog {
  std::vector<CatalogCategory> categories;
  int pageSize = 4;  // producer blocks per listing page
};

struct ListingEntry {
  std::string slug;
  std::string name;
};

// "&", "<", ">" and "\"" written as character references.
std::string EscapeHtml(const std::string& text);

// The target of listing page `page` (1-based) of the chain that starts at firstPagePath:
// the path itself for page 1, the path and "?page=N" after that.
std::string ListingPageTarget(const std::string& firstPagePath, int page);

// A listing page: one "card_item" block per entry, each linking "/producers/<slug>";
// then, when pageCount > 1, numbered links to the pages 1..pageCount (the current one
// not linked) and, when page < pageCount, the next link, written as
// <a class="next" href="TARGET">Вперёд &rarr;</a>.
std::string ListingPage(const std::string& title, const std::vector<ListingEntry>& entries,
                        const std::string& firstPagePath, int page, int pageCount);

// A card page: the BreadcrumbList microdata (one entry per breadcrumb name), the
// heading, the descriptor block, and one table row per non-empty property.
std::string CardPage(const ProducerCard& card);

// Every page of the catalog by its request target (path and query): the listing pages
// of each category, the whole-catalog listing "/producers" (all producers, in category
// order) with its pages, and each producer's card page.
std::map<std::string, std::string> CatalogSite(const Catalog& catalog);
