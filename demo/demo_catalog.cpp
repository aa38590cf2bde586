/*
 * Builds a catalog in one pass over tab-separated lines, where order matters: a category line sets
 * the levels that the producer lines after it use, until the next category. The converters report
 * a bad line by std::invalid_argument, and the loader adds the file and line number.
 */
#include "demo/demo_catalog.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  // getline yields no field after a final tab. Without this, a producer line with an empty web
  // site would split into 12 fields and be rejected.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// f[0] is the word category, so 4 to 6 fields mean 1 to 3 levels. The caller's levels are replaced
// only once the line has passed the check.
CatalogCategory CategoryFrom(const std::vector<std::string>& f, std::vector<std::string>& levels) {
  if (f.size() < 4 || f.size() > 6 || f[1].empty() || f[1][0] != '/') {
    throw std::invalid_argument("a category line needs a path, a label and 1 to 3 levels");
  }
  levels.assign(f.begin() + 3, f.end());
  return CatalogCategory{f[2], f[1], {}};
}

// Only the slug must be filled in; the other fields may be empty but must keep their tabs, as they
// are read by position.
ProducerCard ProducerFrom(const std::vector<std::string>& f, const std::vector<std::string>& levels) {
  if (f.size() != 13 || f[1].empty()) {
    throw std::invalid_argument("a producer line needs 12 fields after the word producer");
  }
  ProducerCard card;
  card.slug = f[1];
  card.breadcrumb = {"Каталог производителей", f[2], f[3]};
  // With two levels the breadcrumb has five entries: root, region, city and both levels.
  card.breadcrumb.insert(card.breadcrumb.end(), levels.begin(), levels.end());
  card.name = f[4];
  card.description = f[5];
  card.legalEntity = f[6];
  card.inn = f[7];
  card.address = f[8];
  card.phone = f[9];
  card.whatsapp = f[10];
  card.email = f[11];
  card.website = f[12];
  return card;
}

}  // namespace

Catalog LoadDemoCatalog(const std::filesystem::path& file, int pageSize) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the catalog file " + file.string());
  Catalog catalog;
  catalog.pageSize = pageSize;
  std::vector<std::string> levels;
  std::string line;
  // Counted in the loop header, so skipped comments and blank lines still count and an error names
  // the real line.
  for (int number = 1; std::getline(in, line); ++number) {
    // In a file with CRLF line ends the last field would otherwise keep the '\r', and a blank line
    // would not look empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    try {
      const auto fields = Fields(line);
      if (fields[0] == "category") {
        catalog.categories.push_back(CategoryFrom(fields, levels));
      } else if (fields[0] == "producer" && !catalog.categories.empty()) {
        catalog.categories.back().producers.push_back(ProducerFrom(fields, levels));
      } else {
        throw std::invalid_argument("expected a category line, or a producer line after one");
      }
    } catch (const std::invalid_argument& problem) {
      throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " + problem.what());
    }
  }
  return catalog;
}
