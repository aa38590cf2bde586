// A stand-in for the desktop's opener in tests: a small program in its own folder that
// notes each file it is given and exits with `exitStatus`; with `lingers` it first goes on
// running for two seconds (away from the test's output, so that nobody waits for it).
// Header-only; one thread at a time.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

class FakeOpener {
 public:
  explicit FakeOpener(int exitStatus, bool lingers = false) {
    std::ofstream script(program());
    script << "#!/bin/sh\n"
           << "printf '%s\\n' \"$1\" >> '" << record().string() << "'\n"
           << (lingers ? "exec >/dev/null 2>&1; sleep 2\n" : "") << "exit " << exitStatus << "\n";
    script.close();
    std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
  }
  std::filesystem::path program() const { return folder_.path() / "opener"; }
  // The files it was given, in order.
  std::vector<std::filesystem::path> OpenedFiles() const {
    std::vector<std::filesystem::path> files;
    std::ifstream in(record());
    for (std::string line; std::getline(in, line);) files.emplace_back(line);
    return files;
  }

 private:
  std::filesystem::path record() const { return folder_.path() / "opened.txt"; }
  TempFolder folder_;
};

