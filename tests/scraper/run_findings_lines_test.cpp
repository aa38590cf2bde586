// What a run says about its cards: the coverage lines at its end, at the 30-point and
// 20-card bounds, the change counts line with the earlier run's start as the log stamps
// it, and the early line after the first 20 cards, at the 13-empty-fields bound.
#include <gtest/gtest.h>

#include <chrono>

#include "base/log_timestamp.h"
#include "scraper/comparison_lines.h"
#include "scraper/first_cards_check.h"

namespace {

// A coverage of `cards` cards with `filled` of them filled in the phone field (column
// 11) and every card filled in every other field.
FieldCoverage PhoneCoverage(int cards, int filled) {
  FieldCoverage coverage;
  coverage.cards = cards;
  coverage.filled.fill(cards);
  coverage.filled[10] = filled;
  return coverage;
}

std::string PhoneLine(int filled, int cards, int earlierPercent) {
  return "Поле «Телефон» заполнено у " + std::to_string(filled) + " из " + std::to_string(cards) +
         " карточек (в прошлой выгрузке — " + std::to_string(earlierPercent) +
         " %): возможно, сайт изменил страницу карточки";
}

TEST(CoverageFallLines, AFieldThatFellByThirtyPointsOrMoreGetsItsLine) {
  struct Case {
    const char* what;
    FieldCoverage now, before;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"exactly 30 points", PhoneCoverage(20, 14), PhoneCoverage(20, 20), {PhoneLine(14, 20, 100)}},
      {"29 points", PhoneCoverage(100, 71), PhoneCoverage(20, 20), {}},
      {"30 points in thirds", PhoneCoverage(30, 11), PhoneCoverage(21, 14), {PhoneLine(11, 30, 67)}},
      {"all of it, other sizes", PhoneCoverage(40, 0), PhoneCoverage(21, 14), {PhoneLine(0, 40, 67)}},
      {"the earlier share rounded half up", PhoneCoverage(20, 0), PhoneCoverage(40, 13), {PhoneLine(0, 20, 33)}},
      {"a rise", PhoneCoverage(20, 20), PhoneCoverage(20, 0), {}},
      {"19 cards now", PhoneCoverage(19, 0), PhoneCoverage(20, 20), {}},
      {"19 cards before", PhoneCoverage(20, 0), PhoneCoverage(19, 19), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoverageFallLines(c.now, c.before), c.lines) << c.what;
  }
}

TEST(CoverageFallLines, EveryFieldThatFellInColumnOrder) {
  FieldCoverage before = PhoneCoverage(20, 20);
  FieldCoverage now = PhoneCoverage(25, 0);
  now.filled[0] = 10;   // «Раздел»: 40 %
  now.filled[14] = 24;  // the card's URL: 96 %, 4 points
  const std::vector<std::string> lines = CoverageFallLines(now, before);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Поле «Раздел» заполнено у 10 из 25 карточек (в прошлой выгрузке — 100 %): возможно, "
            "сайт изменил страницу карточки");
  EXPECT_EQ(lines[1], PhoneLine(0, 25, 100));
}

TEST(ChangeCountsLine, NamesTheEarlierRunByItsStartAsTheLogStampsIt) {
  ComparedRun previous;
  previous.startedAt = std::chrono::system_clock::from_time_t(1'700'000'000);
  previous.report.counts = {3, 1, 12};
  EXPECT_EQ(ChangeCountsLine(previous), "По сравнению с выгрузкой " +
                                            FormatLogTimestamp(1'700'000'000) +
                                            ": новых 3, пропало 1, изменилось 12");
}

// A record with its first `filled` fields filled and the others empty.
ProducerRecord Filled(int filled) {
  ProducerRecord r;
  std::string* const fields[] = {&r.section, &r.subsection, &r.subsection2, &r.region, &r.city,
                                 &r.name, &r.description, &r.legalEntity, &r.inn, &r.address,
                                 &r.phone, &r.whatsapp, &r.email, &r.website, &r.cardUrl};
  for (int i = 0; i < filled; ++i) *fields[i] = "x";
  return r;
}

TEST(FirstCardsCheck, SaysSoOnceAtTheTwentiethCardWhenEachWasMostlyEmpty) {
  struct Case {
    const char* what;
    std::vector<int> filled;  // fields filled, card by card
    int sayingAt;             // the card (1-based) at which Add is true; 0: never
  };
  std::vector<int> twoFilled(25, 2);
  std::vector<int> oneCardWithThree = twoFilled;
  oneCardWithThree[19] = 3;
  std::vector<int> laterCardsFine(20, 0);
  laterCardsFine.insert(laterCardsFine.end(), 5, 15);
  std::vector<int> earlyCardFine(25, 0);
  earlyCardFine[0] = 15;
  const Case cases[] = {
      {"13 of 15 empty on each", twoFilled, 20},
      {"the 20th has only 12 empty", oneCardWithThree, 0},
      {"all empty, then good cards", laterCardsFine, 20},
      {"the first one good", earlyCardFine, 0},
      {"only 19 cards", std::vector<int>(19, 0), 0},
  };
  for (const Case& c : cases) {
    FirstCardsCheck check;
    int saidAt = 0;
    for (std::size_t i = 0; i < c.filled.size(); ++i) {
      if (check.Add(Filled(c.filled[i]))) {
        EXPECT_EQ(saidAt, 0) << c.what << ": said twice";
        saidAt = static_cast<int>(i) + 1;
      }
    }
    EXPECT_EQ(saidAt, c.sayingAt) << c.what;
  }
}

}  // namespace
