/*
 * Builds the catalog's pages by joining strings and returns them in a map keyed by request target.
 * CatalogSite walks the categories once, storing each producer's card page and gathering pointers
 * to the cards, which AddListingChain then cuts into listing pages. The pointers lead into the
 * caller's catalog and are used only during that call; no state is kept between calls.
 * ListingPageTarget supplies both the map keys and the pagination links, so a link and the page it
 * leads to cannot drift apart.
 */
#include "tests/catalog_server/catalog_pages.h"

#include <algorithm>

namespace {

// Ends inside the open title element: PageStart must follow it with the escaped title and the
// closing tag.
const char* const kPageHead =
    "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>";

std::string PageStart(const std::string& title) {
  return kPageHead + EscapeHtml(title) +
         "</title>\n</head>\n<body>\n<div class=\"header\"><a href=\"/\">Каталог "
         "производителей</a></div>\n";
}

const char* const kPageEnd =
    "<div class=\"footer grey_color\">&copy; Каталог производителей</div>\n</body>\n</html>\n";

// For page 2 of 3 this gives a link to 1, a plain 2, a link to 3 and a next link to page 3. The
// last page has no next link, which ends the chain for a reader that follows it.
std::string Pagination(const std::string& firstPagePath, int page, int pageCount) {
  if (pageCount <= 1) return {};
  std::string html = "<div class=\"pagination\">\n";
  for (int n = 1; n <= pageCount; ++n) {
    if (n == page) {
      html += "<span class=\"current\">" + std::to_string(n) + "</span>\n";
    } else {
      html += "<a href=\"" + EscapeHtml(ListingPageTarget(firstPagePath, n)) + "\">" +
              std::to_string(n) + "</a>\n";
    }
  }
  if (page < pageCount) {
    html += "<a class=\"next\" href=\"" +
            EscapeHtml(ListingPageTarget(firstPagePath, page + 1)) +
            "\">Вперёд &rarr;</a>\n";
  }
  return html + "</div>\n";
}

// The name is written twice, as the link text and as a meta attribute, so its quotes must be
// escaped too.
std::string BreadcrumbEntry(const std::string& name, std::size_t position) {
  const std::string pos = std::to_string(position);
  return "<div itemprop=\"itemListElement\" itemscope "
         "itemtype=\"http://schema.org/ListItem\">"
         "<a itemprop=\"item\" href=\"#\"><span itemprop=\"name\">" +
         EscapeHtml(name) + "</span></a><meta itemprop=\"position\" content=\"" + pos +
         "\"><meta itemprop=\"name\" content=\"" + EscapeHtml(name) + "\"></div>\n";
}

std::string Breadcrumb(const std::vector<std::string>& names) {
  std::string html =
      "<div id=\"breadcrumbs\" itemscope itemtype=\"http://schema.org/BreadcrumbList\">\n";
  for (std::size_t i = 0; i < names.size(); ++i) html += BreadcrumbEntry(names[i], i + 1);
  return html + "</div>\n";
}

// Escapes neither argument: the value must already be HTML, and the labels come from the literals
// in PropertyTable.
std::string PropertyRow(const std::string& label, const std::string& valueHtml) {
  return "<tr><td>" + label + "</td><td>" + valueHtml + "</td></tr>\n";
}

std::string Link(const std::string& href, const std::string& text) {
  return "<a href=\"" + EscapeHtml(href) + "\" rel=\"nofollow\">" + EscapeHtml(text) + "</a>";
}

std::string PropertyTable(const ProducerCard& card) {
  struct Row {
    const char* label;
    // Refers into the card, so a Row must not outlive it.
    const std::string& value;
    std::string href;
  };
  const Row rows[] = {
      {"Наименование", card.legalEntity, {}},
      {"ИНН", card.inn, {}},
      {"Адрес", card.address, {}},
      {"Телефон", card.phone, "tel:" + card.phone},
      {"WhatsApp", card.whatsapp, "https://wa.me/" + card.whatsapp},
      {"Электронная почта", card.email, "mailto:" + card.email},
      {"Официальный сайт", card.website, card.website},
  };
  std::string html = "<table class=\"props\">\n";
  for (const Row& row : rows) {
    // The value is tested, not the href: a missing phone still yields the non-empty href "tel:".
    if (row.value.empty()) continue;
    html += PropertyRow(row.label, row.href.empty() ? EscapeHtml(row.value)
                                                    : Link(row.href, row.value));
  }
  return html + "</table>\n";
}

// Rounds up: 9 producers at 4 a page give (9 + 3) / 4 = 3. The lower bound of 1 gives an empty
// category its first page, and a pageSize below 1 counts as 1, which avoids dividing by zero.
int PageCount(std::size_t producers, int pageSize) {
  const std::size_t size = static_cast<std::size_t>(std::max(pageSize, 1));
  return static_cast<int>(std::max<std::size_t>(1, (producers + size - 1) / size));
}

void AddListingChain(std::map<std::string, std::string>& site, const std::string& title,
                     const std::string& firstPagePath,
                     const std::vector<const ProducerCard*>& producers, int pageSize) {
  const int pageCount = PageCount(producers.size(), pageSize);
  // Must be the same clamp as in PageCount, or the slices would not fit the number of pages.
  const std::size_t size = static_cast<std::size_t>(std::max(pageSize, 1));
  for (int page = 1; page <= pageCount; ++page) {
    std::vector<ListingEntry> entries;
    // With 9 producers and size 4, page 3 starts at index 8 and stops at min(12, 9) = 9, so it
    // holds one entry.
    const std::size_t first = static_cast<std::size_t>(page - 1) * size;
    for (std::size_t i = first; i < std::min(first + size, producers.size()); ++i) {
      entries.push_back({producers[i]->slug, producers[i]->name});
    }
    site[ListingPageTarget(firstPagePath, page)] =
        ListingPage(title, entries, firstPagePath, page, pageCount);
  }
}

}  // namespace

// Each input character is looked at once, so the "&" of an inserted reference is not escaped
// again. Bytes of multi-byte UTF-8 characters match no case and pass unchanged. Apostrophes pass
// too, so attributes filled from here need double quotes.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// firstPagePath must not carry a query of its own, since "?page=" is appended as it stands.
std::string ListingPageTarget(const std::string& firstPagePath, int page) {
  if (page <= 1) return firstPagePath;
  return firstPagePath + "?page=" + std::to_string(page);
}

std::string ListingPage(const std::string& title, const std::vector<ListingEntry>& entries,
                        const std::string& firstPagePath, int page, int pageCount) {
  std::string html = PageStart(title) + "<h1>" + EscapeHtml(title) +
                     "</h1>\n<div class=\"catalog_list\">\n";
  for (const ListingEntry& entry : entries) {
    html += "<div class=\"card_item producer\">\n<a class=\"card_title\" href=\"/producers/" +
            EscapeHtml(entry.slug) + "\">" + EscapeHtml(entry.name) +
            "</a>\n<div class=\"card_region grey_color\">Производитель</div>\n</div>\n";
  }
  html += "</div>\n" + Pagination(firstPagePath, page, pageCount);
  return html + kPageEnd;
}

std::string CardPage(const ProducerCard& card) {
  std::string html = PageStart(card.name) + Breadcrumb(card.breadcrumb);
  html += "<div class=\"producer_card\">\n<h1>" + EscapeHtml(card.name) + "</h1>\n";
  html += "<div class=\"extra_descriptor grey_color\">" + EscapeHtml(card.description) +
          "</div>\n";
  html += PropertyTable(card) + "</div>\n";
  return html + kPageEnd;
}

std::map<std::string, std::string> CatalogSite(const Catalog& catalog) {
  std::map<std::string, std::string> site;
  std::vector<const ProducerCard*> everyone;
  for (const CatalogCategory& category : catalog.categories) {
    std::vector<const ProducerCard*> producers;
    for (const ProducerCard& card : category.producers) {
      // Taking the address is valid because the loop variable is a reference; a copy would leave
      // the pointer dangling.
      producers.push_back(&card);
      everyone.push_back(&card);
      // Cards that share a slug share a target: the later page replaces the earlier one, while the
      // listings still show both.
      site["/producers/" + card.slug] = CardPage(card);
    }
    AddListingChain(site, category.label, category.path, producers, catalog.pageSize);
  }
  AddListingChain(site, "Все производители", "/producers", everyone, catalog.pageSize);
  return site;
}
