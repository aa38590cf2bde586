// The category list file categories.txt: its encodings, its line rules, its two kinds of
// line, and reading it from the executable's directory.
//
// Encoding, by the first bytes: EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE (the mark
// is not text); without a mark, UTF-8 when the bytes are valid UTF-8, else Windows-1251.
// Lines end at CR LF, LF or CR (LF CR is two line ends); a line end at the very end adds
// no empty line; a NUL ends the text. Nothing is trimmed. Every text returned is valid
// UTF-8: bytes that are not a character of their encoding become U+FFFD.
//
// Stateless free functions, callable from any thread. Reading touches only the one file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/category_entry.h"

inline constexpr std::string_view kCategoryFileName = "categories.txt";
// A larger file is refused unread: a category list is a few kilobytes.
inline constexpr std::size_t kMostCategoryFileBytes = 16u << 20;

// A line without its line end: before the first "=" the label, after it the URL; a line
// without "=" is a group header with the whole line as label and "0" as URL.
CategoryEntry ParseCategoryLine(std::string_view line);

// The file's bytes as UTF-8 text, up to (not including) its first NUL character.
std::string DecodeCategoryText(std::string_view bytes);

// UTF-8 text split into lines by the line rules above.
std::vector<std::string> SplitCategoryLines(std::string_view text);

// The whole pipeline: the file's bytes to one entry per line, in file order.
std::vector<CategoryEntry> ParseCategoryFile(std::string_view bytes);

struct CategoryFileReading {
  enum class Outcome { Loaded, Missing, Unreadable };
  Outcome outcome = Outcome::Missing;
  std::vector<CategoryEntry> entries;  // Loaded only
  // Unreadable: the file's path and the reason; Missing: empty, or that what is there is
  // no regular file (with its path).
  std::string errorText;
};

// Reads categories.txt in `directory`. Missing when no regular file is at that path
// (nothing, a folder, a pipe, a link to nothing: a link counts by its target, as the
// start-up checks count files), errorText then saying so for something there that is not
// a regular file; Unreadable when a file is there but is not read (over
// kMostCategoryFileBytes, access denied, a loop of links, a read error) or `directory` is
// no folder; Loaded otherwise, possibly with no entries.
CategoryFileReading ReadCategoryFile(const std::filesystem::path& directory);
