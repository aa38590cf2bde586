// The card parser on small card pages.
#include "scraper/card_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// No test page contains this address, so a record's cardUrl can only come from the argument passed
// to the parser.
const std::string kUrl = "https://catalog.test/producers/acme";

// The value goes into the content attribute as raw HTML, so cases can pass entities in it. The
// visible name is "n" and the link is "/x" in every entry; a parser reading either of those would
// fail the comparisons.
std::string Crumb(int position, const std::string& value) {
  return "<div itemprop=\"itemListElement\"><a href=\"/x\"><span itemprop=\"name\">n</span>"
         "<meta itemprop=\"position\" content=\"" + std::to_string(position) + "\">"
         "<meta itemprop=\"item\" content=\"" + value + "\"></a></div>";
}

// Position p takes values[p]; the empty entry at index 0 only shifts the array, so positions may
// be at most 6. Positions 2 and 3 are region and city, 4 to 6 the section levels, and position 1
// appears in no record. The closing "<div class" matters: it is where the block ends for the
// parser.
std::string Breadcrumb(int positions) {
  std::string text = "<div itemscope itemtype=\"http://schema.org/BreadcrumbList\">";
  const char* values[] = {"", "Главная", "Московская область", "Химки", "Пищевая", "Молочная", "Сыры"};
  for (int p = 1; p <= positions; ++p) text += Crumb(p, values[p]);
  return text + "</div><div class=\"content\">";
}

// The label cell stands directly before the value cell, and the value is raw HTML that may hold
// tags and entities.
std::string Row(const std::string& label, const std::string& value) {
  return "<tr><td>" + label + "</td><td>" + value + "</td></tr>\n";
}

std::string Card(const std::string& breadcrumb, const std::string& rows) {
  return "<html><body>" + breadcrumb + "<h1>ООО Акме</h1>"
         "<div class=\"extra_descriptor grey_color\">Сыры &laquo;Акме&raquo;</div><table>" + rows +
         "</table></body></html>";
}

// The values mix plain text, entities and links, so one card covers decoding as well as the
// removal of tags. The address has its link in the middle of the text: the text on both sides of
// the closing tag must survive.
const std::string kRows = Row("Наименование", "ООО &quot;Акме&quot;") + Row("ИНН", "7700000001") +
                          Row("Адрес", "<a href=\"/map\">г. Химки,</a> ул. Ленина, 1") +
                          Row("Телефон", "+7 495 000-00-01") + Row("WhatsApp", "+7 900 000-00-02") +
                          Row("Электронная почта", "<a href=\"mailto:a@b.ru\">a@b.ru</a>") +
                          Row("Официальный сайт", "<a href=\"http://acme.ru\">acme.ru</a>");

TEST(CardParserTest, FullCardGivesAllFifteenValues) {
  const ProducerRecord record = ParseProducerCard(Card(Breadcrumb(6), kRows), kUrl);
  // The values stand in column order, not page order: breadcrumb positions 4, 5 and 6 come first,
  // then 2 and 3. Both &laquo; and &quot; are expected as a plain double quote.
  const ProducerRecord expected{"Пищевая", "Молочная", "Сыры", "Московская область", "Химки",
                                "ООО Акме", "Сыры \"Акме\"", "ООО \"Акме\"", "7700000001",
                                "г. Химки, ул. Ленина, 1", "+7 495 000-00-01", "+7 900 000-00-02",
                                "a@b.ru", "acme.ru", kUrl};
  EXPECT_EQ(record, expected);
}

TEST(CardParserTest, BreadcrumbVariants) {
  struct Case {
    const char* name;
    std::string breadcrumb;
    std::vector<std::string> columns;  // section, subsection, subsection2, region, city
  };
  // Every breadcrumb ends with "<div class", because the last case shows that reading stops there:
  // position 3 after it leaves the city empty. The missing positions in "1 to 4 only" leave their
  // columns empty and do not shift the others.
  const std::vector<Case> cases = {
      {"positions 1 to 4 only", Breadcrumb(4), {"Пищевая", "", "", "Московская область", "Химки"}},
      {"values are decoded, but not trimmed nor stripped",
       "<div itemtype=\"http://schema.org/BreadcrumbList\">" +
           Crumb(2, " Тверь &quot;Ц&quot; &amp; &lt;b&gt;&#x41; ") +
           Crumb(3, "&nbsp;&laquo;Х&raquo;") + "<div class",
       {"", "", "", " Тверь \"Ц\" & <b>A ", " \"Х\""}},
      {"an https item type is not the breadcrumb",
       "<div itemtype=\"https://schema.org/BreadcrumbList\">" + Crumb(2, "R") + "<div class",
       {"", "", "", "", ""}},
      {"position 2 does not match position 20",
       "<div itemtype=\"http://schema.org/BreadcrumbList\">" + Crumb(20, "Twenty") + "<div class",
       {"", "", "", "", ""}},
      {"an entry without content before its </div>",
       "<div itemtype=\"http://schema.org/BreadcrumbList\"><meta itemprop=\"position\" "
       "content=\"3\"></div><meta content=\"late\"><div class",
       {"", "", "", "", ""}},
      {"entries after the block's end are not read",
       "<div itemtype=\"http://schema.org/BreadcrumbList\">" + Crumb(2, "R") + "<div class>" +
           Crumb(3, "C"),
       {"", "", "", "R", ""}},
  };
  for (const Case& c : cases) {
    const ProducerRecord r = ParseProducerCard(Card(c.breadcrumb, kRows), kUrl);
    EXPECT_EQ((std::vector<std::string>{r.section, r.subsection, r.subsection2, r.region, r.city}),
              c.columns)
        << c.name;
    EXPECT_EQ(r.inn, "7700000001") << c.name;  // the page fields are still read
  }
}

TEST(CardParserTest, PageFieldVariants) {
  struct Case {
    const char* name;
    std::string page;
    // A pointer to member lets each row of the table name the one field it checks.
    std::string ProducerRecord::*field;
    std::string value;
  };
  // The fields end at different places: the legal name stops at the first closing tag ("ООО Акме"
  // without "Плюс"), while the web site reads on past its link's closing tag. The last case shows
  // that trimming follows decoding: the leading &nbsp; goes, but the zero-width space between the
  // digits stays.
  const std::vector<Case> cases = {
      {"a legal name with a nested element stops at its closing tag",
       Row("Наименование", "ООО <b>Акме</b> Плюс"), &ProducerRecord::legalEntity, "ООО Акме"},
      {"only the first of two phone rows counts",
       Row("Телефон", "111") + Row("Телефон", "222"), &ProducerRecord::phone, "111"},
      {"a heading over several lines becomes one trimmed line",
       "<h1>\r\n\t  ООО\r\n Акме \n</h1>", &ProducerRecord::name, "ООО Акме"},
      {"blanks and control characters at both ends are trimmed",
       Row("ИНН", " \t 123 \x01"), &ProducerRecord::inn, "123"},
      {"a start marker without an end marker gives nothing", "<td>Адрес</td><td>open",
       &ProducerRecord::address, ""},
      {"the web site keeps only the link text",
       Row("Официальный сайт", "<a href=\"x\">site</a> &amp; more"), &ProducerRecord::website,
       "site & more"},
      {"an encoded less-than sign keeps the rest of the field",
       Row("Наименование", "Цена &lt; 100 &#8381;"), &ProducerRecord::legalEntity, "Цена < 100 ₽"},
      {"a decoded blank at an end is trimmed like a written one",
       Row("ИНН", "&nbsp;7700&#x200B;01 "), &ProducerRecord::inn, "7700\u200B01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseProducerCard(c.page, kUrl).*c.field, c.value) << c.name;
  }
}

// Comparing whole records also proves that the other fourteen fields stay empty.
TEST(CardParserTest, PageWithoutMarkersGivesOnlyTheUrl) {
  ProducerRecord expected;
  // The blank in the address must come back as it is, neither encoded nor cut off.
  expected.cardUrl = "https://catalog.test/producers/x y";
  EXPECT_EQ(ParseProducerCard("<html><p>nothing here</p></html>", expected.cardUrl), expected);
  EXPECT_EQ(ParseProducerCard("", expected.cardUrl), expected);
}

}  // namespace
