// The history of runs as the window's «История…» shows it: one row per run the results
// store keeps, newest first, with the texts of its columns, and the filter over the
// categories. Toolkit-free; plain values, any thread, no errors.
//
// Categories: a run keeps the listing URLs it was started with; a row names each by the
// label the current category file gives that URL (a group header's "0" stands for the
// whole catalog, "<base URL>/producers"), or by the URL itself where the file has no
// label for it (the file changed, or could not be read).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/category_entry.h"
#include "scraper/change_report.h"
#include "scraper/run_journal.h"
#include "store/results_store.h"

// How a run ended, or that it did not.
enum class HistoryRunState { Done, Stopped, Failed, Interrupted, Dismissed };

struct HistoryRow {
  std::int64_t id = 0;
  JournalTime startedAt;
  std::optional<JournalTime> endedAt;
  std::vector<std::string> categories;  // labels, or URLs (see above), in queue order
  bool testExport = false;
  HistoryRunState state = HistoryRunState::Interrupted;
  int records = 0;
  std::optional<int> cards;       // none while the listing phase had not ended
  std::optional<LostPages> lost;  // none: not known (see RunSummary)
  std::optional<RunChanges> changes;

  bool Ended() const { return endedAt.has_value(); }
  // What «Продолжить» takes: an interrupted or dismissed run whose card list is known.
  bool Continuable() const {
    return (state == HistoryRunState::Interrupted || state == HistoryRunState::Dismissed) &&
           cards.has_value();
  }
};

HistoryRunState HistoryStateOf(const std::optional<RunEnd>& how);

// The rows of `runs`, the latest start first (by id among equal starts).
std::vector<HistoryRow> HistoryRows(const std::vector<RunSummary>& runs,
                                    const std::vector<CategoryEntry>& categories,
                                    std::string_view baseUrl);

// Whether some category of the row holds `filter`, letter case aside; an empty filter
// (blanks only) takes every row.
bool MatchesFilter(const HistoryRow& row, std::string_view filter);

// The columns' texts.
std::string MomentText(JournalTime moment);         // as a log line's time stamp
std::string CategoriesText(const HistoryRow& row);  // joined by ", "
std::string StateText(HistoryRunState state);       // «завершена», «остановлена», ...
std::string CollectedText(const HistoryRow& row);   // "N из M", or "N" without a card list
std::string LostText(const HistoryRow& row);        // "0", "страниц каталога: N, карточек: M"
std::string ChangesText(const HistoryRow& row);     // "новых N, пропало M, изменилось K"
