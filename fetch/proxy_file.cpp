/*
 * Reads the whole file as bytes and hands them to the parser, which cuts out the first line and
 * splits it; a file that cannot be read gives the default setting, without a proxy.
 */
#include "fetch/proxy_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

ProxySetting ParseProxyText(const std::string& fileText) {
  std::string_view text = fileText;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  ProxySetting setting;
  // Without a line end find_first_of gives npos, and substr then takes all the text.
  setting.firstLine = std::string(text.substr(0, text.find_first_of("\r\n")));
  const auto colon = setting.firstLine.find(':');
  if (colon == std::string::npos) return setting;
  setting.useProxy = true;
  // "alpha:80:90" gives host "alpha" and port "80:90".
  setting.host = setting.firstLine.substr(0, colon);
  setting.port = setting.firstLine.substr(colon + 1);
  return setting;
}

ProxySetting ReadProxyFile(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing.
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return ParseProxyText(text);
}
