#include "app/run_history.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "base/log_timestamp.h"
#include "text/case_fold.h"
#include "text/trim.h"

HistoryRunState HistoryStateOf(const std::optional<RunEnd>& how) {
  if (!how) return HistoryRunState::Interrupted;
  switch (*how) {
    case RunEnd::Done: return HistoryRunState::Done;
    case RunEnd::Stopped: return HistoryRunState::Stopped;
    case RunEnd::Failed: return HistoryRunState::Failed;
    case RunEnd::Dismissed: return HistoryRunState::Dismissed;
  }
  return HistoryRunState::Interrupted;
}

namespace {

// Each listing URL of the file with its first label.
std::map<std::string, std::string> LabelsByUrl(const std::vector<CategoryEntry>& categories,
                                               std::string_view baseUrl) {
  const std::string wholeCatalog = std::string(baseUrl) + "/producers";
  std::map<std::string, std::string> labels;
  for (const CategoryEntry& entry : categories) {
    const std::string& url = entry.listingUrl == "0" ? wholeCatalog : entry.listingUrl;
    labels.emplace(url, std::string(TrimControls(entry.label)));
  }
  return labels;
}

}  // namespace

std::vector<HistoryRow> HistoryRows(const std::vector<RunSummary>& runs,
                                    const std::vector<CategoryEntry>& categories,
                                    std::string_view baseUrl) {
  const std::map<std::string, std::string> labels = LabelsByUrl(categories, baseUrl);
  std::vector<HistoryRow> rows;
  rows.reserve(runs.size());
  for (const RunSummary& run : runs) {
    HistoryRow row;
    row.id = run.id;
    row.startedAt = run.startedAt;
    row.endedAt = run.endedAt;
    for (const std::string& url : run.listingUrls) {
      const auto label = labels.find(url);
      row.categories.push_back(label != labels.end() && !label->second.empty() ? label->second : url);
    }
    row.testExport = run.testExport;
    row.state = HistoryStateOf(run.how);
    row.records = run.records;
    row.cards = run.cards;
    row.lost = run.lost;
    row.changes = run.changes;
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
    return a.startedAt != b.startedAt ? a.startedAt > b.startedAt : a.id > b.id;
  });
  return rows;
}

bool MatchesFilter(const HistoryRow& row, std::string_view filter) {
  const std::string wanted = FoldCase(TrimControls(filter));
  if (wanted.empty()) return true;
  return std::any_of(row.categories.begin(), row.categories.end(), [&](const std::string& label) {
    return FoldCase(label).find(wanted) != std::string::npos;
  });
}

std::string MomentText(JournalTime moment) {
  return FormatLogTimestamp(std::chrono::system_clock::to_time_t(moment));
}

std::string CategoriesText(const HistoryRow& row) {
  std::string text;
  for (const std::string& category : row.categories) {
    if (!text.empty()) text += ", ";
    text += category;
  }
  return text;
}

std::string StateText(HistoryRunState state) {
  switch (state) {
    case HistoryRunState::Done: return "завершена";
    case HistoryRunState::Stopped: return "остановлена";
    case HistoryRunState::Failed: return "ошибка";
    case HistoryRunState::Interrupted: return "прервана";
    case HistoryRunState::Dismissed: return "не продолжена";
  }
  return {};
}

std::string CollectedText(const HistoryRow& row) {
  std::string text = std::to_string(row.records);
  if (row.cards) text += " из " + std::to_string(*row.cards);
  return text;
}

std::string LostText(const HistoryRow& row) {
  if (!row.lost) return {};
  if (*row.lost == LostPages{}) return "0";
  return "страниц каталога: " + std::to_string(row.lost->listingPages) +
         ", карточек: " + std::to_string(row.lost->cards);
}

std::string ChangesText(const HistoryRow& row) {
  if (!row.changes) return {};
  const ChangeCounts& counts = row.changes->counts;
  return "новых " + std::to_string(counts.newProducers) + ", пропало " +
         std::to_string(counts.goneProducers) + ", изменилось " +
         std::to_string(counts.changedProducers);
}
