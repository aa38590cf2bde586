// The demo catalog file (demo/catalog.tsv): tab-separated lines, "#" lines are comments.
//   category<TAB>first listing path<TAB>label<TAB>one to three category levels
//   producer<TAB>slug<TAB>region<TAB>city<TAB>name<TAB>description<TAB>legal name<TAB>INN
//           <TAB>address<TAB>phone<TAB>WhatsApp<TAB>e-mail<TAB>web site
// A producer belongs to the category line above it. A producer's breadcrumb is the
// catalog root, its region and city, then the category's levels.
//
// Contract: LoadDemoCatalog throws std::runtime_error naming the file and the line when
// the file cannot be read or a line is malformed; nothing is returned then.
#pragma once

#include <filesystem>

#include "tests/catalog_server/catalog_pages.h"

Catalog LoadDemoCatalog(const std::filesystem::path& file, int pageSize);
