/*
 * Turns selected rows into listing URLs or labels, and labels or URLs back into selected rows,
 * with no state kept between calls. Entries and flags are matched by index, and their lengths may
 * differ. Labels and URLs may repeat: carrying a selection over by label counts the repeats, while
 * a URL takes its first row.
 */
#include "app/category_selection.h"

#include <algorithm>
#include <map>

std::vector<std::optional<std::string>> SelectedListingUrls(
    const std::vector<CategoryEntry>& entries, const std::vector<bool>& selected) {
  std::vector<std::optional<std::string>> urls;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!selected[i]) continue;
    if (i < entries.size()) {
      urls.emplace_back(entries[i].listingUrl);
    } else {
      // Keeps one result element for each selected row.
      urls.emplace_back(std::nullopt);
    }
  }
  return urls;
}

std::vector<std::string> SelectedLabels(const std::vector<CategoryEntry>& entries,
                                        const std::vector<bool>& selected) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) labels.push_back(i < entries.size() ? entries[i].label : std::string());
  return labels;
}

std::vector<bool> SelectionByLabel(const std::vector<CategoryEntry>& before,
                                   const std::vector<bool>& selected,
                                   const std::vector<CategoryEntry>& now) {
  // Which occurrences of each label were selected: label -> its n-th rows, n from 0.
  std::map<std::string, std::vector<bool>> chosen;
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < before.size(); ++i) {
    std::vector<bool>& rows = chosen[before[i].label];
    rows.push_back(i < selected.size() && selected[i]);
  }
  std::vector<bool> result(now.size(), false);
  for (std::size_t i = 0; i < now.size(); ++i) {
    // The post-increment gives this row's number among the rows of its label. With A, B, A before
    // and only the last selected, chosen[A] is {false, true}, so A, A, B now gives {false, true,
    // false}.
    const std::size_t n = seen[now[i].label]++;
    const auto found = chosen.find(now[i].label);
    result[i] = found != chosen.end() && n < found->second.size() && found->second[n];
  }
  return result;
}

std::vector<bool> SelectionOfUrls(const std::vector<CategoryEntry>& entries,
                                  const std::vector<std::string>& listingUrls,
                                  const std::string& wholeCatalog) {
  std::vector<bool> result(entries.size(), false);
  for (const std::string& url : listingUrls) {
    // A URL equal to `wholeCatalog` takes whichever comes first, a row with that URL or a group
    // header; a URL without a row is dropped.
    const auto row = std::find_if(entries.begin(), entries.end(), [&](const CategoryEntry& entry) {
      return entry.listingUrl == url || (url == wholeCatalog && entry.listingUrl == "0");
    });
    if (row != entries.end()) result[static_cast<std::size_t>(row - entries.begin())] = true;
  }
  return result;
}
