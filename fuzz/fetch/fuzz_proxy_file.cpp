// Any bytes as proxy.txt: the first line is the text after one leading byte-order mark
// up to the first CR or LF; a proxy is used exactly when that line holds a colon, and
// then host and port are the line split at its first colon, unchanged; otherwise the
// connection is direct and the setting names no host, port or address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fetch/proxy_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const ProxySetting setting = ParseProxyText(file);

  std::string_view text = file;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string& line = setting.firstLine;
  Check(text.starts_with(line));
  Check(line.find_first_of("\r\n") == std::string::npos);
  Check(line.size() == text.size() || text[line.size()] == '\r' || text[line.size()] == '\n');

  Check(setting.useProxy == (line.find(':') != std::string::npos));
  if (setting.useProxy) {
    Check(setting.host.find(':') == std::string::npos);
    Check(setting.host + ":" + setting.port == line);
    Check(setting.Address() == line);
  } else {
    Check(setting.host.empty() && setting.port.empty() && setting.Address().empty());
  }
  return 0;
}
