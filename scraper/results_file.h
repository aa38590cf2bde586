// The file of one results workbook while it is written, whatever its format: a new private
// results folder in the temp folder (mode 0700, locked while the file is written; see
// results_folder.h) and in it "<name>.part", created exclusively and readable by its owner
// only. Complete() gives the file its final name "<name>" once it is whole, so a file
// under its final name is always complete; Remove() takes the file and the folder away.
//
// Threads: one thread at a time. Ownership: the object owns the folder, its lock and the
// file until Complete() has handed them to the user; the owner calls Remove() for what
// was not handed over. Errors: Create throws std::runtime_error with a Russian message that
// names the path and the reason; Complete and Remove report in their results.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "scraper/new_file.h"
#include "scraper/results_folder.h"

// Once the completed file `handedOver` has been moved out of its private folder, removes
// that folder if nothing else is in it.
void RemoveEmptiedFolderOf(const std::filesystem::path& handedOver);

// "Производители YYYY-MM-DD HH-MM-SS" of `moment` in local time, then `extension`.
std::string ResultsFileName(std::chrono::system_clock::time_point moment,
                            std::string_view extension);

class ResultsFile {
 public:
  ResultsFile();
  ~ResultsFile();

  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Makes the folder in `tempFolder` (the system's temp folder when empty) and the file.
  void Create(std::filesystem::path tempFolder, const std::string& name);

  // The file, open for writing from Create until ClosePart, Complete or Remove.
  NewFile& Part() { return *part_; }
  // 0, or the reason the system could not complete the file (errno).
  int ClosePart();

  const std::filesystem::path& Folder() const { return folder_; }
  // The file: under its part name while written, its final name once completed; empty
  // before Create and once removed.
  const std::filesystem::path& Path() const { return path_; }

  // Closes the file and gives it its final name. Nothing, or the reason it failed; the
  // file then keeps its part name, for Remove().
  std::optional<std::string> Complete();

  // Removes the file and the folder; `log` gets a line for each that could not be removed.
  void Remove(const std::function<void(const std::string&)>& log);

 private:
  ResultsFolderLock folderLock_;
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::filesystem::path finalPath_;
  std::unique_ptr<NewFile> part_;
};
