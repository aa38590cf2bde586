/*
 * Turns a time into log text through an explicit locale_t, leaving the process-wide locale
 * unchanged. One path keeps its locale in a static, the other loads and frees one per call.
 */
#include "base/log_timestamp.h"

#include <locale.h>

namespace {

// An owned locale_t, the C locale where the named one cannot be loaded.
class TimeLocale {
 public:
  explicit TimeLocale(const char* name) : locale_(newlocale(LC_TIME_MASK, name, locale_t{})) {
    if (locale_ == locale_t{}) locale_ = newlocale(LC_TIME_MASK, "C", locale_t{});
  }
  ~TimeLocale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

std::string Format(std::time_t time, locale_t locale) {
  std::tm local{};
  // A time that localtime_r cannot convert, such as one whose year overflows an int, gives this
  // fixed placeholder.
  if (localtime_r(&time, &local) == nullptr) return "??? ??:??:??";
  char text[128];
  std::size_t length = 0;
  if (locale != locale_t{}) {
    length = strftime_l(text, sizeof text, "%x %H:%M:%S", &local, locale);
  } else {
    // Reached only when not even the C locale could be created; strftime then follows the global
    // locale.
    length = std::strftime(text, sizeof text, "%x %H:%M:%S", &local);
  }
  return std::string(text, length);
}

}  // namespace

std::string FormatLogTimestamp() { return FormatLogTimestamp(std::time(nullptr)); }

std::string FormatLogTimestamp(std::time_t time) {
  static const TimeLocale userLocale("");
  return Format(time, userLocale.get());
}

std::string FormatLogTimestampInLocale(std::time_t time, const std::string& localeName) {
  const TimeLocale locale(localeName.c_str());
  return Format(time, locale.get());
}
