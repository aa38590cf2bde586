/*
 * Resolves each item to an index in the category list and sets that index's flag. A number within
 * the list wins over a label; the first item that cannot be resolved ends the work with an error
 * text.
 */
#include "cli/item_selection.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// Accepts digits only, so "-1", "+3" and " 3" are left to be tried as labels.
std::optional<std::size_t> ListNumber(const std::string& item) {
  if (item.empty() ||
      !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
  // A number too large for size_t also counts as no number.
  if (error != std::errc() || end != item.data() + item.size()) return std::nullopt;
  return number;
}

std::vector<std::size_t> WithLabel(const std::vector<CategoryEntry>& entries,
                                   const std::string& label) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].label == label) found.push_back(i);
  return found;
}

// Joins the indexes for the error text: {2, 7} becomes "2, 7".
std::string Numbers(const std::vector<std::size_t>& indexes) {
  std::string text;
  for (const std::size_t index : indexes)
    text += (text.empty() ? "" : ", ") + std::to_string(index);
  return text;
}

}  // namespace

std::variant<std::vector<bool>, std::string> SelectItems(const std::vector<CategoryEntry>& entries,
                                                         const std::vector<std::string>& items) {
  std::vector<bool> selected(entries.size(), false);
  for (const std::string& item : items) {
    // With 5 entries "4" selects the last one, while "12" is out of range and is looked up as a
    // label.
    if (const std::optional<std::size_t> number = ListNumber(item);
        number && *number < entries.size()) {
      selected[*number] = true;
      continue;
    }
    const std::vector<std::size_t> found = WithLabel(entries, item);
    if (found.size() > 1)
      return "Рубрика «" + item + "» есть в списке несколько раз (номера " + Numbers(found) +
             "), укажите её номер";
    if (found.empty())
      return "Нет такой рубрики: «" + item +
             "» (номера и названия рубрик показывает команда categories)";
    // Setting a flag twice changes nothing, so repeated items do no harm.
    selected[found.front()] = true;
  }
  return selected;
}
