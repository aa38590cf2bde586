// Code page conversion between UTF-8 and other charsets through the C library's
// iconv, for "WINDOWS-1251", "UTF-16LE" and "UTF-16BE" (any name iconv knows
// works the same way).
//
// Contract: callable from any thread; each call opens and closes its own
// conversion. Nothing is lost silently and nothing fails on bad data:
//  - ConvertToUtf8: a byte or unit the source charset does not define (0x98 in
//    Windows-1251, a lone surrogate or an odd trailing byte in UTF-16) becomes
//    U+FFFD.
//  - ConvertFromUtf8: ill-formed UTF-8 is first repaired to U+FFFD; a character
//    the target charset lacks becomes "?" (in the target charset).
// Throws std::runtime_error naming the charset only when iconv cannot open the
// conversion (an unknown charset name).
#pragma once

#include <string>
#include <string_view>

std::string ConvertToUtf8(std::string_view bytes, const char* charset);
std::string ConvertFromUtf8(std::string_view utf8, const char* charset);
