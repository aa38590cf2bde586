// The producer card parser: cuts the fifteen values of one results row out of a card
// page by fixed markers. Pure and stateless; any thread may call it. A value whose
// markers are missing is empty; it never fails. The page fields are cleaned by HtmlToText
// and trimmed; the breadcrumb values have their character references decoded and are
// otherwise kept as they stand.
#pragma once

#include <string>
#include <string_view>

#include "scraper/producer_record.h"

// `page` is the decoded text of a fetched card page, `url` the address it was fetched
// from (it becomes cardUrl unchanged).
ProducerRecord ParseProducerCard(std::string_view page, const std::string& url);
