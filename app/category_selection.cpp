/*
 * Walks the flags by index, so the URLs come out in list order and entries beyond the last flag
 * are left out.
 */
#include "app/category_selection.h"

std::vector<std::optional<std::string>> SelectedListingUrls(
    const std::vector<CategoryEntry>& entries, const std::vector<bool>& selected) {
  std::vector<std::optional<std::string>> urls;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!selected[i]) continue;
    if (i < entries.size()) {
      urls.emplace_back(entries[i].listingUrl);
    } else {
      urls.emplace_back(std::nullopt);
    }
  }
  return urls;
}
