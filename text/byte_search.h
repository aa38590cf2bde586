// Fast exact byte searches shared by the text helpers.
//
// Contract: pure functions, callable from any thread. Offsets are 0-based;
// std::string_view::npos means "not found". An empty needle is never found.
#pragma once

#include <cstddef>
#include <string_view>

// The lowest offset p >= from at which needle occurs wholly inside haystack.
std::size_t FindForward(std::string_view haystack, std::string_view needle, std::size_t from);

// The highest offset at which needle occurs wholly inside haystack.
std::size_t FindLast(std::string_view haystack, std::string_view needle);
