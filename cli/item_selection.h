// The categories a command line names: each ITEM is a list number (as `categories` shows
// it: the window's list index, from 0) or else an exact label. An item that names no
// entry, or a label that several entries carry, is refused with a text that says so; an
// entry named twice is selected once. The run then takes the selected entries in list
// order, with the window's rules (app/category_selection.h).
//
// A pure function, callable from any thread.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "app/category_entry.h"

// The selection flags, one per entry, or why the items cannot be taken.
std::variant<std::vector<bool>, std::string> SelectItems(const std::vector<CategoryEntry>& entries,
                                                         const std::vector<std::string>& items);
