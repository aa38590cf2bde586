#include "scraper/folder_probe.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "scraper/new_file.h"

namespace {

// A name a second probe, or another program, is most unlikely to hold at the same time.
std::string ProbeName() {
  std::random_device random;
  char hex[17] = {};
  std::snprintf(hex, sizeof hex, "%08x%08x", static_cast<unsigned>(random()),
                static_cast<unsigned>(random()));
  return std::string(".producer-scraper-probe-") + hex;
}

}  // namespace

int ProbeNewFile(const std::filesystem::path& folder) {
  constexpr int kNames = 3;  // a name that is taken already is tried again
  int error = EEXIST;
  for (int attempt = 0; attempt < kNames && error == EEXIST; ++attempt) {
    NewFile probe(folder / ProbeName(), NewFile::Access::OwnerOnly);
    error = probe.error();
    if (error != 0) continue;
    error = probe.Write("x");
    if (const int closed = probe.Close(); error == 0) error = closed;
    probe.Remove();
  }
  return error;
}
