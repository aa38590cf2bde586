// Keeps exceptions out of a C library's frames (libcurl's and OpenSSL's callbacks): the
// callback's work runs under GuardCallback, which returns what the work returns or, when
// the work throws, keeps the exception and returns `refusal`, the value that makes the
// library fail what it is doing. The caller reads the kept exception once the library has
// returned.
//
// Callable from any thread; GuardCallback never throws, ExceptionText only std::bad_alloc.
#pragma once

#include <exception>
#include <string>
#include <utility>

template <typename Result, typename Work>
Result GuardCallback(std::exception_ptr& error, Result refusal, Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    error = std::current_exception();
    return refusal;
  }
}

// The message of a kept exception: what() of a std::exception, else `otherwise`.
std::string ExceptionText(const std::exception_ptr& error, std::string otherwise);
