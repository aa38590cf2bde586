// iconv with a growing output string; see text/iconv_converter.h.
#include "text/iconv_converter.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "text/system_error_text.h"

namespace {

// Runs iconv with the caller's output string as the growing buffer. A conversion calls Convert,
// again on the remaining input after each stop, and then Finish; the handle carries shift state
// from one call to the next.
constexpr std::size_t kChunk = 4096;
const iconv_t kInvalidHandle = reinterpret_cast<iconv_t>(-1);

}  // namespace

IconvConverter::IconvConverter(const char* toCharset, const char* fromCharset)
    : handle_(iconv_open(toCharset, fromCharset)) {
  if (handle_ == kInvalidHandle) {
    throw std::runtime_error(std::string("cannot convert from ") + fromCharset + " to " +
                             toCharset + ": " + SystemErrorText(errno));
  }
}

// Runs only for a fully constructed object, so the handle is an open one: a throwing constructor
// skips it.
IconvConverter::~IconvConverter() { iconv_close(handle_); }

IconvConverter::Result IconvConverter::Convert(std::string_view input, std::string& output) {
  char* in = const_cast<char*>(input.data());  // iconv does not write its input
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    const std::size_t used = output.size();
    output.resize(used + std::max(kChunk, inLeft * 2));
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    const std::size_t done = iconv(handle_, &in, &inLeft, &out, &outLeft);
    // Saved before resize and other calls can change errno.
    const int error = errno;
    output.resize(output.size() - outLeft);
    if (done != static_cast<std::size_t>(-1)) break;
    // A full buffer is no failure: iconv has already advanced in and inLeft, so the next round
    // adds room and resumes there.
    if (error == E2BIG) continue;
    const std::size_t consumed = input.size() - inLeft;
    return {error == EINVAL ? Stop::Incomplete : Stop::Invalid, consumed};
  }
  return {Stop::Done, input.size()};
}

void IconvConverter::Finish(std::string& output) {
  char buffer[64];
  char* out = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(handle_, nullptr, nullptr, &out, &outLeft);
  output.append(buffer, sizeof buffer - outLeft);
}
