// The generated catalog of the whole-run benchmarks: N categories of M listing pages with
// 20 producers each, every producer with a complete card. Header-only, for the benchmarks.
#pragma once

#include <string>

#include "tests/catalog_server/catalog_pages.h"

inline ProducerCard BenchProducer(int category, int index) {
  const std::string tag = std::to_string(category) + "-" + std::to_string(index);
  ProducerCard card;
  card.slug = "maker-" + tag;
  card.breadcrumb = {"Главная", "Московская область", "Химки", "Пищевая промышленность",
                     "Молочная продукция", "Сыры"};
  card.name = "ООО «Производитель " + tag + "»";
  card.description = "Производство сыров и молочной продукции с 1998 года";
  card.legalEntity = "ООО \"Производитель " + tag + "\"";
  card.inn = "7700" + tag;
  card.address = "141400, Московская обл., г. Химки, ул. Ленина, д. 1";
  card.phone = "+7 (495) 000-00-00";
  card.whatsapp = "+7 (900) 000-00-00";
  card.email = "info@maker.example";
  card.website = "https://maker.example";
  return card;
}

constexpr int kBenchProducersPerPage = 20;

inline Catalog BenchCatalog(int categories, int listingPagesPerCategory) {
  Catalog catalog;
  catalog.pageSize = kBenchProducersPerPage;
  for (int c = 0; c < categories; ++c) {
    CatalogCategory category;
    category.label = "Категория " + std::to_string(c);
    category.path = "/catalog/c" + std::to_string(c);
    for (int i = 0; i < kBenchProducersPerPage * listingPagesPerCategory; ++i) {
      category.producers.push_back(BenchProducer(c, i));
    }
    catalog.categories.push_back(category);
  }
  return catalog;
}

// With instant pages every pass of the fetch loop that starts a worker sleeps twice (after
// the start and at its end) and collects that same worker: two loop sleeps per page, in
// both phases.
inline double PacingFloorSeconds(int pages, double loopSleepSeconds = 0.100) {
  return pages * 2 * loopSleepSeconds;
}
