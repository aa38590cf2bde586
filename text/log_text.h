// Texts put into a log line: a log line is one line of printable text, whatever the
// status text, URL or server message in it held.
//
// Contract: a pure function, callable from any thread. It works on bytes: a control
// byte never occurs inside a multi-byte UTF-8 sequence, so UTF-8 stays UTF-8 and every
// other byte is kept as it is.
#pragma once

#include <string>
#include <string_view>

// text with every C0 control character (0x00 to 0x1F) and DEL (0x7F) turned into one
// blank; a line break written as CR LF becomes a single blank, as a lone CR or LF does.
std::string OneLine(std::string_view text);
