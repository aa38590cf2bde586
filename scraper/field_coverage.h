// How many records of a run have each of the fifteen fields filled (not empty), and how
// many records there are: what tells that the site changed its card pages. Each record
// counts, so a card listed and fetched twice counts twice.
//
// A plain value: any thread, no errors.
#pragma once

#include <array>

#include "scraper/producer_record.h"

struct FieldCoverage {
  int cards = 0;                                           // records counted
  std::array<int, ProducerRecord::kColumnCount> filled{};  // per field, in column order

  void Add(const ProducerRecord& record);

  bool operator==(const FieldCoverage&) const = default;
};
