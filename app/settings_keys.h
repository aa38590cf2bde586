// The names of the settings file and the value each one holds, for its reader and its
// updater (settings_file.h): one entry per name, with the value as the file writes it and
// the check and reading of a written one; and why a file there was not read. Internal to
// those two; no other file uses it.
//
// Pure code, callable from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/settings_file.h"
#include "app/small_file.h"

// What the reader holds while it reads: the values so far, and the window's place, which
// counts only once all four of its numbers have come.
struct SettingsReadState {
  SettingsValues values;
  std::optional<int> x, y, width, height;
  bool maximized = false;
  void Finish();  // the place into `values`, when it is whole
};

struct SettingsKey {
  std::string_view section;
  std::string_view name;
  // The value as the file writes it; none when it is not given.
  std::optional<std::string> (*text)(const SettingsValues& values);
  // Takes a written value (not empty); none, or what is wrong with it.
  std::optional<std::string> (*take)(SettingsReadState& state, const std::string& value);
};

std::span<const SettingsKey> SettingsKeys();

// Why the file that ReadSmallFile looked at was not read (no regular file, over
// kMostSettingsFileBytes, or the system's reason); none when it was read or is missing.
std::optional<std::string> WhyNotRead(const SmallFile& read);
