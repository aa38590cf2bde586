/*
 * Keeps each URL as given, in order, and case-folded in a set for lookup.
 */
#include "scraper/seen_url_list.h"

#include "text/case_fold.h"

void SeenUrlList::Append(const std::string& url) {
  urls_.push_back(url);
  folded_.insert(FoldCase(url));
}

bool SeenUrlList::Contains(std::string_view url) const {
  return folded_.count(FoldCase(url)) != 0;
}
