// The log memo: a plain-text box of log lines that takes each line at once, in order,
// and shows the lines it has taken when it is told to (the window does so a few times a
// second), all of them in one go. So a run that hands over a line per page repaints the
// memo at a human rate instead of once per line. What the memo holds, shown or not,
// is the same as if every line had been appended the moment it came: Lines() reads the
// document back after showing what waits. Its scroll bars are painted by a
// FlatScrollBarStyle, which keeps Qt's thread pool out of their repaints. Window thread
// only.
#pragma once

#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QStringList>

class RunLogMemo : public QPlainTextEdit {
 public:
  explicit RunLogMemo(QWidget* parent);

  // Takes `line` as the new last line; it shows with the next ShowPendingLines().
  void AddLine(const QString& line);
  // Appends every line taken since the last time, in order.
  void ShowPendingLines();
  bool HasPendingLines() const { return !pending_.isEmpty(); }
  // Removes every line, shown or waiting.
  void ClearLines();
  // Every line, in order: the waiting ones are shown first.
  std::vector<std::string> Lines();

 private:
  bool LastLineInView() const;

  QStringList pending_;
};
