// The category list: one row, exactly 13 pixels high, per CategoryEntry, in the order
// given, never sorted; extended multiple selection; the vertical scroll bar always
// shown, painted as the log memo's (FlatScrollBarStyle). The list keeps the entries it
// shows; its selection is read by the rules every front end shares
// (app/category_selection.h). Window thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QListWidget>

#include "app/category_entry.h"

class CategoryListBox : public QListWidget {
 public:
  static constexpr int kRowHeight = 13;

  explicit CategoryListBox(QWidget* parent);

  // Removes every row, then adds one row per entry.
  void ShowEntries(const std::vector<CategoryEntry>& entries);
  // The same, keeping the selection by label (SelectionByLabel).
  void ShowEntriesKeepingSelection(const std::vector<CategoryEntry>& entries);

  const std::vector<CategoryEntry>& Entries() const { return entries_; }
  bool AnySelected() const;
  // Whether each row is selected, in row order; and the same set.
  std::vector<bool> SelectedRows() const;
  void SelectRows(const std::vector<bool>& rows);
  // The listingUrl and the label of each selected row, in row order.
  std::vector<std::optional<std::string>> SelectedListingUrls() const;
  std::vector<std::string> SelectedLabels() const;

 private:
  std::vector<CategoryEntry> entries_;  // one per row
};
