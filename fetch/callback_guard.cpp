/*
 * Rethrows a kept exception to learn its type; a null pointer gives the fallback text.
 */
#include "fetch/callback_guard.h"

std::string ExceptionText(const std::exception_ptr& error, std::string otherwise) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
  }
  return otherwise;
}
