// Small helpers for the results store's tests: opening a store, whole files as bytes,
// and a short way to fail on a journal's notes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "store/results_store.h"
#include "tests/support/temp_folder.h"
#include "tests/store/store_samples.h"

namespace store_test {

inline std::unique_ptr<ResultsStore> OpenStore(const std::filesystem::path& file) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (!store) ADD_FAILURE() << "cannot open " << file << ": " << store.reason();
  return store ? std::move(*store) : nullptr;
}

inline std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

#define EXPECT_NO_NOTES(call) EXPECT_EQ((call), JournalNotes{})

}  // namespace store_test
