// The selection of the category list as a run reads it, for every front end: the
// listingUrl of each selected item, in list order, whatever order the items were selected
// in. The run itself then applies its rules to them (a group header, or the whole-catalog
// URL, ends the selection).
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
