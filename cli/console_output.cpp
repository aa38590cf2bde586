/*
 * Prints log lines and notes around a progress line that is rewritten in place. Text that would
 * land on the progress line erases it first and draws it again afterwards. Each stream is flushed
 * after a write and dropped for good once a write fails.
 */
#include "cli/console_output.h"

#include "cli/terminal.h"

namespace {

constexpr std::string_view kProgram = "producer-scraper-cli: ";
constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

ConsoleOutput::ConsoleOutput()
    : ConsoleOutput(stdout, stderr, StandardErrorIsTerminal(),
                    StandardErrorIsTerminal() && StandardOutputIsTerminal()) {}

ConsoleOutput::ConsoleOutput(std::FILE* log, std::FILE* errors, bool progressShown,
                             bool sameTerminal)
    : log_(log), errors_(errors), progressShown_(progressShown), sameTerminal_(sameTerminal) {}

// The stream is a reference to the member itself, so clearing it silences later writes to that
// stream as well.
void ConsoleOutput::Write(std::FILE*& stream, std::string_view text) {
  if (stream == nullptr) return;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fflush(stream) != 0)
    stream = nullptr;  // its reader is gone: the rest goes to the log file only
}

void ConsoleOutput::LogLine(std::string_view line) {
  // Needed only when both streams share a terminal; otherwise the log line cannot run into the
  // progress text.
  if (sameTerminal_) Erase();
  Write(log_, std::string(line) + "\n");
  if (sameTerminal_) Redraw();
}

void ConsoleOutput::Note(std::string_view text) {
  Erase();
  Write(errors_, std::string(kProgram) + std::string(text) + "\n");
  Redraw();
}

void ConsoleOutput::ShowProgress(const std::string& text) {
  if (!progressShown_ || text == progress_) return;
  progress_ = text;
  Redraw();
}

void ConsoleOutput::EndProgress() {
  // The closing newline leaves the last progress text on screen; clearing it then stops later
  // redraws.
  if (progressShown_ && !progress_.empty()) Write(errors_, std::string(kEraseLine) + progress_ + "\n");
  progress_.clear();
}

void ConsoleOutput::Erase() {
  if (progressShown_ && !progress_.empty()) Write(errors_, kEraseLine);
}

void ConsoleOutput::Redraw() {
  if (progressShown_ && !progress_.empty()) Write(errors_, std::string(kEraseLine) + progress_);
}
