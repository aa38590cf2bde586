/*
 * Maps the settings' sections and names to pairs of plain functions, one giving a value out of
 * SettingsValues as text, the other parsing a written text into SettingsReadState. A taker returns
 * nothing when it accepted the text and a message for the user when it did not, and a refused text
 * leaves the state as it was. The window's numbers gather separately in the state, so Finish has
 * to follow the last taker, or the place does not reach `values`. Nothing is kept between calls.
 */
#include "app/settings_keys.h"

#include <charconv>

#include "app/settings.h"
#include "fetch/site_address.h"
#include "text/case_fold.h"
#include "text/system_error_text.h"
#include "text/utf8.h"

namespace {

using Values = SettingsValues;
using State = SettingsReadState;
using Problem = std::optional<std::string>;

// Compares the folded text, so letter case does not matter; a text in neither list, such as "2",
// gives none rather than false, which lets the caller tell a mistake from a "no".
std::optional<bool> ReadFlag(const std::string& value) {
  const std::string folded = FoldCase(value);
  for (const char* yes : {"true", "yes", "on", "1"})
    if (folded == yes) return true;
  for (const char* no : {"false", "no", "off", "0"})
    if (folded == no) return false;
  return std::nullopt;
}

std::optional<int> ReadNumber(const std::string& value) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character it cannot use, so the end is checked too: "12px"
  // parses as 12 but ends at 'p' and is refused. A number outside int's range comes back as an
  // error.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

std::optional<std::string> FlagText(const std::optional<bool>& flag) {
  if (!flag) return std::nullopt;
  return *flag ? "true" : "false";
}

Problem TakeFlag(std::optional<bool>& into, const std::string& value) {
  const std::optional<bool> flag = ReadFlag(value);
  if (!flag) return "ожидается true или false";
  into = flag;
  return std::nullopt;
}

Problem TakeNumber(std::optional<int>& into, const std::string& value, bool positive) {
  const std::optional<int> number = ReadNumber(value);
  // The missing number is tested first, which guards the dereference. With `positive`, 0 and -5
  // are refused; without it both are taken, as a window's x and y may be.
  if (!number || (positive && *number <= 0))
    return positive ? "ожидается целое число больше нуля" : "ожидается целое число";
  into = number;
  return std::nullopt;
}

// The member is a template argument so that an instance is a plain function, which SettingsKey's
// pointers can hold; a lambda capturing the member could not be one.
template <std::optional<std::string> Values::*field>
std::optional<std::string> Text(const Values& values) {
  return values.*field;
}

template <std::optional<std::string> Values::*field>
Problem TakeText(State& state, const std::string& value) {
  state.values.*field = value;
  return std::nullopt;
}

Problem TakeBaseUrl(State& state, const std::string& value) {
  const SiteAddress address = CheckSiteAddress(value);
  if (address.problem != SiteAddressProblem::None)
    return std::string(SiteAddressProblemText(address.problem));
  // The text is kept as it was written, once the check has passed.
  state.values.baseUrl = value;
  return std::nullopt;
}

Problem TakeDisplayName(State& state, const std::string& value) {
  if (!IsValidUtf8(value)) return "название не в кодировке UTF-8";
  state.values.displayName = value;
  return std::nullopt;
}

template <int WindowPlace::*field>
std::optional<std::string> PlaceNumber(const Values& values) {
  // The numbers share one optional, so they are all given or all absent.
  if (!values.window) return std::nullopt;
  return std::to_string((*values.window).*field);
}

// Fills a loose number of the state, since a WindowPlace cannot be partly set.
template <std::optional<int> State::*field, bool positive>
Problem TakePlaceNumber(State& state, const std::string& value) {
  return TakeNumber(state.*field, value, positive);
}

constexpr SettingsKey kKeys[] = {
    {"site", "base_url", Text<&Values::baseUrl>, TakeBaseUrl},
    {"site", "display_name", Text<&Values::displayName>, TakeDisplayName},
    {"site", "ca_file", Text<&Values::caFile>, TakeText<&Values::caFile>},
    {"site", "certificate", Text<&Values::certificate>, TakeText<&Values::certificate>},
    {"site", "key", Text<&Values::key>, TakeText<&Values::key>},
    {"results", "folder", Text<&Values::resultsFolder>, TakeText<&Values::resultsFolder>},
    {"results", "open", [](const Values& values) { return FlagText(values.openResults); },
     [](State& state, const std::string& value) { return TakeFlag(state.values.openResults, value); }},
    {"network", "reuse_connections",
     [](const Values& values) { return FlagText(values.reuseConnections); },
     [](State& state, const std::string& value) {
       return TakeFlag(state.values.reuseConnections, value);
     }},
    {"window", "x", PlaceNumber<&WindowPlace::x>, TakePlaceNumber<&State::x, false>},
    {"window", "y", PlaceNumber<&WindowPlace::y>, TakePlaceNumber<&State::y, false>},
    {"window", "width", PlaceNumber<&WindowPlace::width>, TakePlaceNumber<&State::width, true>},
    {"window", "height", PlaceNumber<&WindowPlace::height>, TakePlaceNumber<&State::height, true>},
    {"window", "maximized",
     [](const Values& values) {
       return values.window ? FlagText(values.window->maximized) : std::nullopt;
     },
     [](State& state, const std::string& value) {
       // TakeFlag wants an optional and State::maximized is a plain bool; the local bridges them,
       // and a refused text keeps the earlier value.
       std::optional<bool> flag;
       Problem problem = TakeFlag(flag, value);
       if (flag) state.maximized = *flag;
       return problem;
     }},
};

}  // namespace

void SettingsReadState::Finish() {
  // With x, y and width but no height, `values.window` is left alone, and `maximized` by itself
  // makes no place. Without a written `maximized` the place gets false.
  if (x && y && width && height) values.window = WindowPlace{*x, *y, *width, *height, maximized};
}

// The span views a constant array of static lifetime, so callers may hold it.
std::span<const SettingsKey> SettingsKeys() { return kKeys; }

std::optional<std::string> WhyNotRead(const SmallFile& read) {
  switch (read.outcome) {
    case SmallFile::Outcome::Read:
    case SmallFile::Outcome::Missing:
      return std::nullopt;
    case SmallFile::Outcome::NotRegular:
      return "это не обычный файл";
    case SmallFile::Outcome::TooLarge:
      return "он больше 1 МБ";
    case SmallFile::Outcome::Failed:
      break;
  }
  // Reached for Failed, the outcome whose `error` carries an errno.
  return SystemErrorText(read.error);
}
