/*
 * Turns the lines and states of a watched run log into notices for the desktop. Begin clears what
 * was known and sets the starting moment; Take then passes the new lines to Read, which sorts them
 * by their wording into counters and flags, and only afterwards compares the new state with the
 * one kept from the call before. Entering a state makes a notice due, staying in it does not.
 * Lines are known by their text alone, so the constants here must match what the run logs.
 */
#include "app/run_notice.h"

#include <string_view>
#include <utility>

#include "app/messages.h"

namespace {

constexpr std::string_view kStart = "Начинаем работу по выгрузке";
constexpr std::string_view kFoundPrefix = "Найдено ";
constexpr std::string_view kFoundSuffix = " производителей";
constexpr std::string_view kError = "Ошибка: ";
constexpr std::string_view kFetched = ": успешно";
constexpr std::string_view kFailedPrefix = "ERROR_";
constexpr std::string_view kFailedMark = ": ERROR_";
constexpr std::string_view kStopping = messages::kStopping.substr(2);  // after its ": "

// A line's text after its time stamp and ": " (the stamp itself has no ": ").
std::string_view TextOf(std::string_view line) {
  const std::size_t colon = line.find(": ");
  return colon == std::string_view::npos ? line : line.substr(colon + 2);
}

// "Найдено 120 производителей" gives 120. With anything but digits between the two ends the line
// is no count, and Read goes on to its other tests.
std::optional<std::size_t> FoundCount(std::string_view text) {
  if (!text.starts_with(kFoundPrefix) || !text.ends_with(kFoundSuffix)) return std::nullopt;
  text.remove_prefix(kFoundPrefix.size());
  text.remove_suffix(kFoundSuffix.size());
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return std::stoul(std::string(text));
}

// A page the run collected: "<url>: успешно", or "<url>: ERROR_..." for one that failed
// for good (a worker's own lines begin with "ERROR_").
bool Collected(std::string_view text) { return !text.starts_with(kFailedPrefix) && text.ends_with(kFetched); }
bool FailedForGood(std::string_view text) {
  return !text.starts_with(kFailedPrefix) && text.find(kFailedMark) != std::string_view::npos;
}

}  // namespace

// Assigning a fresh object resets every field but the threshold, so a field added to the class
// later is reset as well.
void RunNoticeWatch::Begin(Clock::time_point now) {
  *this = RunNoticeWatch(longRun_);
  watching_ = true;
  begun_ = now;
}

void RunNoticeWatch::End() { watching_ = false; }

void RunNoticeWatch::Read(const std::string& line) {
  const std::string_view text = TextOf(line);
  if (text == kStart) {
    lost_ = 0;
    stopped_ = failed_ = false;
  } else if (const std::optional<std::size_t> found = FoundCount(text)) {
    found_ = *found;
    collected_ = 0;
  } else if (Collected(text)) {
    ++collected_;
  } else if (FailedForGood(text)) {
    ++lost_;
  } else if (text.starts_with(kError)) {
    // Stays set when the run goes on after its pause, until the next start line: that is how the
    // end is later told as one with an error.
    failed_ = true;
    error_ = std::string(text);
    ++errors_;
  } else if (text == kStopping) {
    stopped_ = true;
  }
}

std::string RunNoticeWatch::Body() const {
  return "Найдено производителей: " + std::to_string(found_) + ", собрано: " +
         std::to_string(collected_) + "\nНе загружено страниц: " + std::to_string(lost_);
}

std::optional<RunNotice> RunNoticeWatch::Take(const RunLogNews& news, Clock::time_point now) {
  if (!watching_) return std::nullopt;
  for (const std::string& line : news.lines) Read(line);
  const RunState before = std::exchange(state_, news.state);
  const bool ended = news.state == RunState::Ended && before != RunState::Ended;
  if (news.state == RunState::ErrorPause && before != RunState::ErrorPause) {
    pauseDue_ = true;  // told once its error line has come
    errorsBeforePause_ = errors_;
  }
  const bool paused = pauseDue_ && errors_ > errorsBeforePause_;
  // Cleared even if the run is still too short for a notice: with a threshold of 30 s, a pause
  // whose error line came at 20 s is not told at 40 s either.
  if (paused || ended) pauseDue_ = false;
  if ((!ended && !paused) || now - begun_ <= longRun_) return std::nullopt;
  RunNotice notice;
  if (paused) {
    notice.summary = "Ошибка, выгрузка на паузе";
    notice.body = error_ + "\n" + Body();
    return notice;
  }
  // A stop outranks an error: a run that had both is told as stopped.
  notice.summary = stopped_  ? "Выгрузка остановлена"
                   : failed_ ? "Выгрузка завершена с ошибкой"
                             : "Выгрузка завершена";
  notice.body = Body();
  notice.results = news.resultsFile;
  return notice;
}
