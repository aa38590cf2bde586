// An owned iconv conversion: opened by the constructor, closed by the destructor.
//
// Contract: one object per conversion and per thread (iconv keeps shift state).
// The constructor throws std::runtime_error naming both charsets when iconv
// cannot open the conversion.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

class IconvConverter {
 public:
  IconvConverter(const char* toCharset, const char* fromCharset);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // What a call to Convert did with its input.
  enum class Stop { Done, Invalid, Incomplete };
  struct Result {
    Stop stop;
    std::size_t consumed;  // input bytes converted before the stop
  };

  // Converts as much of input as it can, appending to output. Stops at the end,
  // at a sequence iconv cannot convert (Invalid), or at an incomplete sequence at
  // the end of input (Incomplete).
  Result Convert(std::string_view input, std::string& output);

  // Appends what the conversion still holds (shift state) and resets it.
  void Finish(std::string& output);

 private:
  iconv_t handle_;
};
