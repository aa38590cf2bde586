// The window's log memo as the fetch workers and the run see it: a list of lines that
// only ever grows at its end. Implementations are used on the window thread only; other
// threads reach a memo through the synchronous hand-off (hand_off.h).
#pragma once

#include <string>

class LogMemo {
 public:
  virtual ~LogMemo() = default;
  // Appends `line` (a complete log line, time stamp included) as the new last line.
  virtual void AppendLine(const std::string& line) = 0;
};
