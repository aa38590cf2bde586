/*
 * Shows category entries as rows of a list and answers which are selected. ShowEntries replaces
 * the rows and entries_ together, so a row number is also an index into entries_; the selection is
 * passed as one bool per row to the shared selection functions, which pair it with the entries.
 * Adding, removing or sorting rows any other way would break that pairing.
 */
#include "app/window/category_list_box.h"

#include <QStyledItemDelegate>

#include "app/category_selection.h"
#include "app/window/flat_scroll_bar_style.h"

namespace {

// Keeps the width the base class measures and replaces the height, so that the font does not
// decide it.
class FixedRowHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(CategoryListBox::kRowHeight);
    return size;
  }
};

}  // namespace

CategoryListBox::CategoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new FixedRowHeightDelegate(this));
  // Lets the view measure one row for all, which the fixed height permits.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSortingEnabled(false);
  UseFlatScrollBars(*this);
}

void CategoryListBox::ShowEntries(const std::vector<CategoryEntry>& entries) {
  clear();
  entries_ = entries;
  for (const CategoryEntry& entry : entries)
    new QListWidgetItem(QString::fromStdString(entry.label), this);
}

bool CategoryListBox::AnySelected() const {
  for (int row = 0; row < count(); ++row) {
    if (item(row)->isSelected()) return true;
  }
  return false;
}

void CategoryListBox::ShowEntriesKeepingSelection(const std::vector<CategoryEntry>& entries) {
  // Must come before ShowEntries, which discards both the old selection and the old entries.
  const std::vector<bool> selected = SelectionByLabel(entries_, SelectedRows(), entries);
  ShowEntries(entries);
  SelectRows(selected);
}

std::vector<bool> CategoryListBox::SelectedRows() const {
  std::vector<bool> selected;
  for (int row = 0; row < count(); ++row) selected.push_back(item(row)->isSelected());
  return selected;
}

void CategoryListBox::SelectRows(const std::vector<bool>& rows) {
  clearSelection();
  // Stops at the shorter of the two: rows beyond the vector stay unselected, and surplus flags are
  // ignored.
  for (int row = 0; row < count() && static_cast<std::size_t>(row) < rows.size(); ++row)
    item(row)->setSelected(rows[static_cast<std::size_t>(row)]);
}

std::vector<std::optional<std::string>> CategoryListBox::SelectedListingUrls() const {
  // The leading :: picks the shared function; without it the name would find this member.
  return ::SelectedListingUrls(entries_, SelectedRows());
}

std::vector<std::string> CategoryListBox::SelectedLabels() const {
  return ::SelectedLabels(entries_, SelectedRows());
}
