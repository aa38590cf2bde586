// What a run says at its end about its comparison with the previous comparable run
// (RunJournal::CompareWithPreviousRun): a line for each field whose share of filled cards
// fell by 30 points or more, when both runs have at least 20 cards, and the counts of the
// change report. Each is a line's text without time stamp and ": ".
//
// Pure functions: any thread, nothing thrown but std::bad_alloc.
#pragma once

#include <string>
#include <vector>

#include "scraper/field_coverage.h"
#include "scraper/run_journal.h"

inline constexpr int kCoverageLeastCards = 20;
inline constexpr int kCoverageFallPoints = 30;

// "Поле «<header>» заполнено у N из M карточек (в прошлой выгрузке — P %): возможно, сайт
// изменил страницу карточки" for each field that fell, in column order; P is the earlier
// share rounded to a whole percent.
std::vector<std::string> CoverageFallLines(const FieldCoverage& now, const FieldCoverage& before);

// "По сравнению с выгрузкой <date> <time>: новых N, пропало M, изменилось K", the earlier
// run's start as the log's time stamps give it (base/log_timestamp.h).
std::string ChangeCountsLine(const ComparedRun& previous);
