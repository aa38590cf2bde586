/*
 * Renders a change row as text cells; these are views, so the row's text must outlive them.
 */
#include "scraper/change_report.h"

std::string_view ChangeKindWord(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::New:
      return "новый";
    case ChangeKind::Gone:
      return "пропал";
    case ChangeKind::Changed:
      return "изменён";
  }
  // A value outside the three cases reads as changed.
  return "изменён";
}

std::array<std::string_view, kChangeColumnCount> ChangeCells(const ChangeRow& row) {
  return {ChangeKindWord(row.kind), row.cardUrl, row.name, row.field, row.was, row.is};
}
