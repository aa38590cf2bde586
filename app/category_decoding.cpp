// The encodings of categories.txt: the byte-order mark decides, else the bytes do.
#include <string>
#include <string_view>

#include "app/category_file.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.starts_with(mark); }

// The bytes before the first NUL of an 8-bit text.
std::string_view UpToNulByte(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// The bytes before the first NUL code unit (two zero bytes at an even offset).
std::string_view UpToNulUnit(std::string_view bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return bytes.substr(0, i);
  return bytes;
}

}  // namespace

std::string DecodeCategoryText(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF"))
    return ReplaceInvalidUtf8(UpToNulByte(bytes.substr(3)));
  if (StartsWith(bytes, "\xFF\xFE")) return ConvertToUtf8(UpToNulUnit(bytes.substr(2)), "UTF-16LE");
  if (StartsWith(bytes, "\xFE\xFF")) return ConvertToUtf8(UpToNulUnit(bytes.substr(2)), "UTF-16BE");
  const std::string_view text = UpToNulByte(bytes);
  if (IsValidUtf8(text)) return std::string(text);
  return ConvertToUtf8(text, "WINDOWS-1251");
}
