// The selection of the category list as a run reads it, for every front end: the
// listingUrl of each selected item, in list order, whatever order the items were selected
// in, and their labels. The run itself then applies its rules to them (a group header, or
// the whole-catalog URL, ends the selection).
//
// A pure function, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/category_entry.h"

// `selected[i]` tells whether item i is selected; items past the entries (a list may hold
// rows of its own) carry no URL: nullopt.
std::vector<std::optional<std::string>> SelectedListingUrls(
    const std::vector<CategoryEntry>& entries, const std::vector<bool>& selected);

// The label of each selected item, in the same order (empty for a row past the entries).
std::vector<std::string> SelectedLabels(const std::vector<CategoryEntry>& entries,
                                        const std::vector<bool>& selected);

// A selection carried over to another list of entries, by label: the n-th selected row of
// a label selects the n-th row of that label in `now` (rows past `before` carry none).
std::vector<bool> SelectionByLabel(const std::vector<CategoryEntry>& before,
                                   const std::vector<bool>& selected,
                                   const std::vector<CategoryEntry>& now);

// The rows whose listing URL is one of `listingUrls` (a stored run's selection, in queue
// order), a group header's "0" standing for `wholeCatalog`: each URL selects its first row.
std::vector<bool> SelectionOfUrls(const std::vector<CategoryEntry>& entries,
                                  const std::vector<std::string>& listingUrls,
                                  const std::string& wholeCatalog);
