// The catalog of the whole-run benchmarks: 3 categories of `pagesPerCategory` listing
// pages of 20 producers each, every card filled as a real one is. Header-only.
#pragma once

#include <string>

#include "tests/catalog_server/catalog_pages.h"

inline ProducerCard BenchProducer(int category, int index) {
  const std::string tag = std::to_string(category) + "-" + std::to_string(index);
  ProducerCard card;
  card.slug = "maker-" + tag;
  card.breadcrumb = {
      "Главная", "Московская область", "Химки", "Пищевая промышленность", "Молочная продукция",
      "Сыры"};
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

inline Catalog BenchCatalog(int pagesPerCategory) {
  Catalog catalog;
  catalog.pageSize = 20;
  for (int c = 0; c < 3; ++c) {
    CatalogCategory category;
    category.label = "Категория " + std::to_string(c);
    category.path = "/catalog/c" + std::to_string(c);
    for (int i = 0; i < 20 * pagesPerCategory; ++i)
      category.producers.push_back(BenchProducer(c, i));
    catalog.categories.push_back(category);
  }
  return catalog;
}
