// What the command line writes: log lines on standard output, exactly as the window's memo
// shows them, one a line, each written out at once; its own notes and errors on standard
// error; and, only when standard error is a terminal, one progress line there that is
// redrawn in place (taken away before a log line when both streams are the same terminal,
// and drawn again after it), and left as the last line once the run has ended.
//
// Threads: the main thread only. Errors: a stream that can no longer be written (its
// reader went away) is given up quietly; the run goes on.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class ConsoleOutput {
 public:
  // The process's standard output and error.
  ConsoleOutput();
  // Other streams (tests); `progressShown` says whether progress is drawn on `errors`.
  ConsoleOutput(std::FILE* log, std::FILE* errors, bool progressShown, bool sameTerminal);

  void LogLine(std::string_view line);
  void Note(std::string_view text);  // a line on standard error, "producer-scraper-cli: " first

  bool ProgressShown() const { return progressShown_; }
  void ShowProgress(const std::string& text);  // replaces the progress line
  void EndProgress();  // leaves it as it is, as a line of its own, and draws no more

 private:
  void Write(std::FILE*& stream, std::string_view text);
  void Erase();
  void Redraw();

  std::FILE* log_;
  std::FILE* errors_;
  const bool progressShown_;
  const bool sameTerminal_;
  std::string progress_;  // the progress line on the screen, empty when none
};
