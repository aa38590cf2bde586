// What the store's benchmarks share to drive it: the store opened, and a journal note
// taken as the end of the benchmark (it cannot measure a run that stopped being stored).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "store/results_store.h"

inline void FailOnNotes(const JournalNotes& notes) {
  if (notes.empty()) return;
  std::fprintf(stderr, "%s\n", notes[0].c_str());
  std::exit(1);
}

inline std::unique_ptr<ResultsStore> OpenBenchStore(const std::filesystem::path& file) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (!store) {
    std::fprintf(stderr, "%s\n", store.reason().c_str());
    std::exit(1);
  }
  return std::move(*store);
}
