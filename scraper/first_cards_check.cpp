/*
 * Keeps a running verdict: one card with 12 or fewer empty fields clears it for good, whatever
 * follows.
 */
#include "scraper/first_cards_check.h"

bool FirstCardsCheck::Add(const ProducerRecord& record) {
  if (counted_ >= kFirstCardsChecked) return false;
  ++counted_;
  int empty = 0;
  for (const std::string* field : record.Columns()) empty += field->empty() ? 1 : 0;
  allMostlyEmpty_ = allMostlyEmpty_ && empty >= kMostlyEmptyFields;
  return counted_ == kFirstCardsChecked && allMostlyEmpty_;
}
