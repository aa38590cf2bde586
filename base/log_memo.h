// A run's log as its fetch workers see it: a list of lines that only ever grows at its
// end. Add stamps the line itself, when it is added. Implementations may be called from
// any thread and never block for long.
#pragma once

#include <string_view>

class LogMemo {
 public:
  virtual ~LogMemo() = default;
  // Appends the time stamp, ": " and `text` (on one line) as the new last line.
  virtual void Add(std::string_view text) = 0;
};
