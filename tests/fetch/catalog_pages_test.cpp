// The catalog server's pages carry the markers the listing crawl and the card parser
// read; checked here with the same marker helpers, so a page builder that drifts from
// the site's markup fails here rather than in a run test.
#include "tests/catalog_server/catalog_pages.h"

#include <gtest/gtest.h>

#include "text/marker_extraction.h"

namespace {

// Ends with the tag's closing bracket, so the extracted text starts inside the breadcrumb element.
const char* const kBreadcrumbStart = "\"http://schema.org/BreadcrumbList\">";

// Narrows the page in three steps: the breadcrumb block, the part of it after the position's tag,
// then the next content="..." value, which is the label. The quote after the number keeps 1 from
// matching 10. A position that is not there gives an empty string.
std::string Position(const std::string& page, int position) {
  const std::string block = ExtractBetween(page, kBreadcrumbStart, "", "<div class");
  const std::string entry = ExtractBetween(
      block, "<meta itemprop=\"position\" content=\"" + std::to_string(position) + "\"", "", "</div>");
  return ExtractBetween(entry, "content=\"", "", "\"");
}

TEST(CatalogPages, ListingPagesLinkTheirCardsAndTheNextPage) {
  Catalog catalog;
  // Five cards at two a page make three pages: a and b, c and d, then e alone.
  catalog.pageSize = 2;
  catalog.categories.push_back({"Мёд", "/catalog/med", {}});
  for (const char* slug : {"a", "b", "c", "d", "e"}) {
    ProducerCard card;
    card.slug = slug;
    card.name = std::string("Пасека ") + slug;
    catalog.categories[0].producers.push_back(card);
  }
  const auto site = CatalogSite(catalog);
  // These are ASSERTs because at() below throws for a page that is missing.
  ASSERT_TRUE(site.contains("/catalog/med?page=3"));
  ASSERT_TRUE(site.contains("/producers?page=3"));
  ASSERT_TRUE(site.contains("/producers/e"));
  const std::string& first = site.at("/catalog/med");
  EXPECT_EQ(ExtractBetween(first, "<div class=\"card_item", "href=\"/producers/", "\""), "a");
  // Read backward from the link's text to the nearest quote, which gives the link's address.
  EXPECT_EQ(ExtractBetweenBackward(first, "\">Вперёд ", "", "\""), "/catalog/med?page=2");
  // Backward again, past the previous link's closing tag to its text: the last numbered link,
  // which tells the number of pages.
  EXPECT_EQ(ExtractBetweenBackward(first, "\">Вперёд ", "</a>", ">"), "3");
  const std::string& last = site.at("/catalog/med?page=3");
  // The missing forward link is what marks the last page.
  EXPECT_EQ(last.find("Вперёд"), std::string::npos);
  EXPECT_EQ(ExtractBetween(last, "<div class=\"card_item", "href=\"/producers/", "\""), "e");
}

TEST(CatalogPages, CardPagesCarryTheBreadcrumbHeadingAndRows) {
  // The five breadcrumb labels take positions 1 to 5 in this order. The quotes and angle brackets
  // are there to test escaping, and the empty string between phone and mail to test a row without
  // a value.
  ProducerCard card{"slug", {"Каталог", "Тульская \"область\"", "Тула", "Еда", "Молоко"},
                    "Заречное <молоко>", "Молоко и кефир", "ООО «Заречное»", "7104012345",
                    "г. Тула", "+7 1", "", "a@b.ru", "https://z.ru"};
  const std::string page = CardPage(card);
  // The helpers return the markup as it stands, so the entities are expected undecoded.
  EXPECT_EQ(Position(page, 2), "Тульская &quot;область&quot;");
  EXPECT_EQ(Position(page, 5), "Молоко");
  EXPECT_EQ(Position(page, 6), "");
  EXPECT_EQ(ExtractBetween(page, "<h1>", "", "</"), "Заречное &lt;молоко&gt;");
  EXPECT_EQ(ExtractBetween(page, "<div class=\"extra_descriptor grey_color\">", "", "</"),
            "Молоко и кефир");
  // The text starts right after the label's cell, so the value cell's opening tag is part of it.
  EXPECT_EQ(ExtractBetween(page, "<td>Наименование</td>", "", "</"), "<td>ООО «Заречное»");
  EXPECT_EQ(ExtractBetween(page, "ИНН</td>", "", "</"), "<td>7104012345");
  EXPECT_EQ(ExtractBetween(page, "Адрес</td>", "", "</td>"), "<td>г. Тула");
  // Only searched for, as the cell may hold link markup around the address.
  EXPECT_NE(ExtractBetween(page, "Официальный сайт</td>", "", "</td>").find("https://z.ru"),
            std::string::npos);
  EXPECT_EQ(page.find("WhatsApp"), std::string::npos);  // empty rows are left out
}

}  // namespace
