#include "text/system_error_text.h"

#include <string.h>

namespace {

// strerror_r comes in two forms: GNU's returns the text (maybe not in the buffer), the
// POSIX one fills the buffer and returns 0 on success. The C library has one of them.
[[maybe_unused]] const char* TextOf(const char* gnuText, const char*) { return gnuText; }
[[maybe_unused]] const char* TextOf(int posixResult, const char* buffer) {
  return posixResult == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string SystemErrorText(int error) {
  char buffer[256] = {};
  return TextOf(strerror_r(error, buffer, sizeof buffer), buffer);
}
