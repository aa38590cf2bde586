#include "app/window/category_list_box.h"

#include <QStyledItemDelegate>

#include "app/window/flat_scroll_bar_style.h"

namespace {

constexpr int kListingUrlRole = Qt::UserRole;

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
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSortingEnabled(false);
  UseFlatScrollBars(*this);
}

void CategoryListBox::ShowEntries(const std::vector<CategoryEntry>& entries) {
  clear();
  for (const CategoryEntry& entry : entries) {
    auto* item = new QListWidgetItem(QString::fromStdString(entry.label), this);
    item->setData(kListingUrlRole, QString::fromStdString(entry.listingUrl));
  }
}

bool CategoryListBox::AnySelected() const {
  for (int row = 0; row < count(); ++row) {
    if (item(row)->isSelected()) return true;
  }
  return false;
}

std::vector<std::optional<std::string>> CategoryListBox::SelectedListingUrls() const {
  std::vector<std::optional<std::string>> urls;
  for (int row = 0; row < count(); ++row) {
    const QListWidgetItem* rowItem = item(row);
    if (!rowItem->isSelected()) continue;
    const QVariant url = rowItem->data(kListingUrlRole);
    if (url.isValid()) {
      urls.push_back(url.toString().toStdString());
    } else {
      urls.push_back(std::nullopt);
    }
  }
  return urls;
}
