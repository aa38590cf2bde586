// Texts put into a log line: a log line is one line, whatever the text held.
//
// Contract: a pure function, callable from any thread.
#pragma once

#include <string>
#include <string_view>

// text with every line break (CR LF, a lone CR, a lone LF) turned into one blank.
std::string OneLine(std::string_view text);
