// A catalog made up for tests: categories "/catalog/c0", "/catalog/c1", ... of producers
// "maker-<category>-<index>", each with a breadcrumb, a name and a taxpayer number that
// name it. Header-only; pure functions, callable from any thread.
#pragma once

#include <string>
#include <vector>

#include "tests/catalog_server/catalog_pages.h"

inline ProducerCard Producer(int category, int index) {
  const std::string tag = std::to_string(category) + "-" + std::to_string(index);
  ProducerCard card;
  card.slug = "maker-" + tag;
  card.breadcrumb = {"Главная", "Регион " + std::to_string(category), "Город",
                     "Раздел " + std::to_string(category)};
  card.name = "Производитель " + tag;
  card.inn = "77" + tag;
  return card;
}

// Categories "/catalog/c0", "/catalog/c1", ... with the given numbers of producers
// ("maker-<category>-<index>"), `pageSize` to a listing page.
inline Catalog MakeCatalog(const std::vector<int>& sizes, int pageSize = 4) {
  Catalog catalog;
  catalog.pageSize = pageSize;
  for (std::size_t c = 0; c < sizes.size(); ++c) {
    CatalogCategory category;
    category.label = "Категория " + std::to_string(c);
    category.path = "/catalog/c" + std::to_string(c);
    for (int i = 0; i < sizes[c]; ++i) category.producers.push_back(Producer(static_cast<int>(c), i));
    catalog.categories.push_back(category);
  }
  return catalog;
}
