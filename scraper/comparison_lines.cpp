/*
 * Builds the Russian closing lines that compare a run with an earlier one. The coverage lines put
 * both runs' counts through an exact whole-number test and round only the percentage they print,
 * while the change line takes finished counts from the report.
 */
#include "scraper/comparison_lines.h"

#include <chrono>
#include <cstdint>

#include "base/log_timestamp.h"
#include "scraper/results_columns.h"

namespace {

// Whether filled/cards fell from earlierFilled/earlierCards by kCoverageFallPoints or
// more, in whole numbers: 100 (a/b - c/d) >= p  <=>  100 (a d - c b) >= p b d.
bool FellFar(std::int64_t filled, std::int64_t cards, std::int64_t earlierFilled,
             std::int64_t earlierCards) {
  // With 12 of 20 filled now and 18 of 20 before, both sides are 12000, so a fall of exactly 30
  // points counts.
  return 100 * (earlierFilled * cards - filled * earlierCards) >=
         kCoverageFallPoints * earlierCards * cards;
}

// Rounds halves up: 1 of 8 gives 208 / 16 = 13. `cards` must not be 0.
std::int64_t RoundedPercent(std::int64_t filled, std::int64_t cards) {
  return (200 * filled + cards) / (2 * cards);
}

}  // namespace

std::vector<std::string> CoverageFallLines(const FieldCoverage& now, const FieldCoverage& before) {
  std::vector<std::string> lines;
  // This also keeps zero card counts away from the division in RoundedPercent.
  if (now.cards < kCoverageLeastCards || before.cards < kCoverageLeastCards) return lines;
  for (std::size_t field = 0; field < now.filled.size(); ++field) {
    if (!FellFar(now.filled[field], now.cards, before.filled[field], before.cards)) continue;
    lines.push_back(std::string("Поле «") + kResultsHeaders[field] + "» заполнено у " +
                    std::to_string(now.filled[field]) + " из " + std::to_string(now.cards) +
                    " карточек (в прошлой выгрузке — " +
                    std::to_string(RoundedPercent(before.filled[field], before.cards)) +
                    " %): возможно, сайт изменил страницу карточки");
  }
  return lines;
}

std::string ChangeCountsLine(const ComparedRun& previous) {
  const ChangeCounts& counts = previous.report.counts;
  return "По сравнению с выгрузкой " +
         FormatLogTimestamp(std::chrono::system_clock::to_time_t(previous.startedAt)) +
         ": новых " + std::to_string(counts.newProducers) + ", пропало " +
         std::to_string(counts.goneProducers) + ", изменилось " +
         std::to_string(counts.changedProducers);
}
