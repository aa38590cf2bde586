// The core's texts, which are UTF-8, as Qt strings: Q("…") for every text the window's
// files hand to a Qt widget or call. Any thread; the text is copied.
#pragma once

#include <string_view>

#include <QString>

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
