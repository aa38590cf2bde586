// The text of one workbook cell: what the spreadsheet accepts in a cell, and the fitting
// of any text to it.
//
// Contract: a pure function, callable from any thread; nothing throws beyond
// std::bad_alloc.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most text a cell holds, counted as the spreadsheet counts: in UTF-16 code units.
inline constexpr std::size_t kCellTextLimit = 32767;

struct CellText {
  std::string text;
  bool cut = false;  // the text was longer than the limit and lost its tail
};

// `text` as one cell can hold it: every ill-formed part of it becomes U+FFFD, as
// ReplaceInvalidUtf8 does (a malformed sequence would make the whole file unreadable), and
// a text over `limit` code units keeps its longest head of whole characters that fits.
// Valid text within the limit comes back unchanged.
CellText FitCellText(std::string_view text, std::size_t limit = kCellTextLimit);
