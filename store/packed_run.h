// How the results store keeps an ended run's card list, records and log lines: packed into
// two compressed byte strings, so that a run over an unchanged catalog costs little more
// than its references. A card list entry is the card and, when the card has a record, the
// version it refers to and the moment it was fetched; card and version numbers and the
// moments are kept as differences to the entry before, which an unchanged catalog makes
// small and alike, and then compressed (zlib). Log lines are kept with their lengths, so
// every line comes back exactly, whatever it holds.
//
// Pure functions, any thread. Unpacking bytes that are not a pack throws DamagedPack;
// packing throws only std::bad_alloc (and std::runtime_error when the compressor fails).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class DamagedPack : public std::runtime_error {
 public:
  DamagedPack() : std::runtime_error("сохранённая выгрузка повреждена") {}
};

struct RunEntry {
  std::int64_t card = 0;
  std::int64_t version = 0;    // 0: the card has no record in the run
  std::int64_t fetchedAt = 0;  // store time (store_values.h); 0 without a record
  bool operator==(const RunEntry&) const = default;
};

std::string PackEntries(const std::vector<RunEntry>& entries);
std::vector<RunEntry> UnpackEntries(const std::string& packed);

std::string PackLines(const std::vector<std::string>& lines);
std::vector<std::string> UnpackLines(const std::string& packed);
