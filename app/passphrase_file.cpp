/*
 * Strips at most one LF and then one CR, so "a\n\n" keeps its first LF.
 */
#include "app/passphrase_file.h"

std::string_view WithoutTrailingLineEnd(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}
