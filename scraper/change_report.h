// What changed between two runs over the same categories, as the results store finds it
// (store/results_store.h) and the workbook's sheet «Изменения», the command line's
// `changes` and the run's closing lines show it.
//
// Producers are told apart by their card URL; a URL listed twice counts once. A producer
// is «новый» when the later run listed its card and the earlier one did not, «пропал» when
// the earlier run listed it and the later one did not (only when both runs completed
// their listing; otherwise nobody is gone), and «изменён» when both runs have a record of
// its card and a field differs: one row per such field, with the field's column header
// (scraper/results_columns.h), its old and its new text. A card the later run listed but
// has no record of (not fetched, or skipped as known) is never changed; it is new when
// the earlier run did not list it, and its row then names the producer as its last stored
// record does (empty when there is none).
//
// Rows come grouped: the new producers in the later run's card-list order, then the gone
// ones in the earlier run's, then the changed fields in the later run's order and, per
// producer, in column order.
//
// Plain values: any thread, no errors.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

enum class ChangeKind { New, Gone, Changed };

struct ChangeRow {
  ChangeKind kind = ChangeKind::New;
  std::string cardUrl;
  std::string name;
  std::string field;  // the changed field's column header; empty for a new or gone producer
  std::string was;
  std::string is;

  bool operator==(const ChangeRow&) const = default;
};

struct ChangeCounts {
  int newProducers = 0;
  int goneProducers = 0;
  int changedProducers = 0;  // producers with at least one changed field

  bool operator==(const ChangeCounts&) const = default;
};

struct ChangeReport {
  std::vector<ChangeRow> rows;
  ChangeCounts counts;

  bool operator==(const ChangeReport&) const = default;
};

inline constexpr int kChangeColumnCount = 6;

// The header of a change table, in column order.
inline constexpr std::array<const char*, kChangeColumnCount> kChangeHeaders = {
    "Изменение", "Карточка на сайте", "Название", "Поле", "Было", "Стало"};

// «новый», «пропал» or «изменён».
std::string_view ChangeKindWord(ChangeKind kind);

// The row's texts in the table's column order; they point into `row`.
std::array<std::string_view, kChangeColumnCount> ChangeCells(const ChangeRow& row);
