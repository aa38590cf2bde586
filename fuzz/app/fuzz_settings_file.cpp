// Any bytes as settings.ini: no crash; a file read whole has no problem and one that is
// not names its line; what is taken holds: a site address that passes its check, a
// display name of valid UTF-8, a window place of a positive size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings_file.h"
#include "fetch/site_address.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SettingsFileReading reading = ParseSettingsText(bytes, "settings.ini");
  using Outcome = SettingsFileReading::Outcome;
  if (reading.outcome == Outcome::Read && !reading.problem.empty()) std::abort();
  if (reading.outcome == Outcome::Malformed && reading.problem.find(", строка ") == std::string_view::npos)
    std::abort();
  if (reading.outcome != Outcome::Read && reading.outcome != Outcome::Malformed) std::abort();
  const SettingsValues& values = reading.values;
  if (values.baseUrl && CheckSiteAddress(*values.baseUrl).problem != SiteAddressProblem::None) std::abort();
  if (values.displayName && !IsValidUtf8(*values.displayName)) std::abort();
  if (values.window && (values.window->width <= 0 || values.window->height <= 0)) std::abort();
  return 0;
}
