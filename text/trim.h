// Trimming of blanks and control characters at both ends of a text.
//
// Contract: a pure function, callable from any thread. The result views the
// argument's characters, so it lives only as long as they do.
#pragma once

#include <string_view>

// text without every leading and trailing character whose code is 32 or less
// (in UTF-8 those are exactly the bytes 0..32; no byte of a longer character is
// among them).
std::string_view TrimControls(std::string_view text);
