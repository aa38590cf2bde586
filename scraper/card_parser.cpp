/*
 * Cuts the breadcrumb block out of the page once and reads the location and section values from it
 * by position number, while the other fields are cut from the whole page by their labels. Nothing
 * is shared between the fields, so one missing marker leaves the rest intact.
 */
#include "scraper/card_parser.h"

#include "text/character_references.h"
#include "text/html_to_text.h"
#include "text/marker_extraction.h"
#include "text/trim.h"

namespace {

// The item type of a schema.org breadcrumb list in microdata, closing its opening tag.
constexpr std::string_view kBreadcrumbStart = "\"http://schema.org/BreadcrumbList\">";

std::string BreadcrumbValue(std::string_view breadcrumb, int position) {
  // The closing quote after the number keeps position 2 from matching 20. The entry starts after
  // this marker, so the next content attribute found in it is the value and not the position.
  const std::string marker =
      "<meta itemprop=\"position\" content=\"" + std::to_string(position) + "\"";
  const std::string entry = ExtractBetween(breadcrumb, marker, "", "</div>");
  return DecodeCharacterReferences(ExtractBetween(entry, "content=\"", "", "\""));
}

// Trimming comes after the markup is gone, because removed tags can leave blanks at the ends.
std::string PageField(std::string_view page, std::string_view start, std::string_view end) {
  return std::string(TrimControls(HtmlToText(ExtractBetween(page, start, "", end))));
}

}  // namespace

ProducerRecord ParseProducerCard(std::string_view page, const std::string& url) {
  const std::string breadcrumb = ExtractBetween(page, kBreadcrumbStart, "", "<div class");
  ProducerRecord record;
  record.section = BreadcrumbValue(breadcrumb, 4);
  record.subsection = BreadcrumbValue(breadcrumb, 5);
  record.subsection2 = BreadcrumbValue(breadcrumb, 6);
  record.region = BreadcrumbValue(breadcrumb, 2);
  record.city = BreadcrumbValue(breadcrumb, 3);
  record.name = PageField(page, "<h1>", "</");
  record.description = PageField(page, "<div class=\"extra_descriptor grey_color\">", "</");
  record.legalEntity = PageField(page, "<td>Наименование</td>", "</");
  record.inn = PageField(page, "ИНН</td>", "</");
  // From here the cut runs to the cell's end, so a value wrapped in a nested tag such as a link is
  // kept whole.
  record.address = PageField(page, "Адрес</td>", "</td>");
  record.phone = PageField(page, "Телефон</td>", "</td>");
  record.whatsapp = PageField(page, "WhatsApp</td>", "</td>");
  record.email = PageField(page, "Электронная почта</td>", "</td>");
  record.website = PageField(page, "Официальный сайт</td>", "</td>");
  record.cardUrl = url;
  return record;
}
