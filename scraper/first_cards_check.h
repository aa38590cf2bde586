// The early word that a run's cards do not parse: when each of the first 20 cards a run
// parses has 13 or more of its 15 fields empty, the site has most likely changed its card
// pages, and the run says so at once, long before its end. A card that could not be
// loaded gives no record and is not counted.
//
// A plain value, used by one thread; nothing thrown.
#pragma once

#include "scraper/producer_record.h"

inline constexpr int kFirstCardsChecked = 20;
inline constexpr int kMostlyEmptyFields = 13;

inline constexpr char kCardsDoNotParse[] =
    "Карточки не разбираются: у первых 20 пусты почти все поля — возможно, сайт изменил вёрстку";

class FirstCardsCheck {
 public:
  // Counts the next parsed card; true exactly once: at the 20th card, when each of the
  // 20 had at least kMostlyEmptyFields empty fields.
  bool Add(const ProducerRecord& record);

 private:
  int counted_ = 0;
  bool allMostlyEmpty_ = true;
};
