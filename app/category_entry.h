// One item of the category list: the text the list shows and the value it carries.
// A plain value type; safe to copy and to use on any thread.
#pragma once

#include <string>

struct CategoryEntry {
  std::string label;       // shown in the list, exactly as in categories.txt (UTF-8)
  std::string listingUrl;  // first listing page of the category, or "0" for a group header
  bool operator==(const CategoryEntry&) const = default;
};
