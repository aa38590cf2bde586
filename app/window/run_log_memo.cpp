#include "app/window/run_log_memo.h"

#include <QTextBlock>

#include "app/window/flat_scroll_bar_style.h"

RunLogMemo::RunLogMemo(QWidget* parent) : QPlainTextEdit(parent) { UseFlatScrollBars(*this); }

void RunLogMemo::AddLine(const QString& line) { pending_.append(line); }

void RunLogMemo::ShowPendingLines() {
  // Each line is appended on its own, as it would have been on arrival, so the document
  // comes out the same; the memo is painted once for all of them.
  for (const QString& line : std::as_const(pending_)) appendPlainText(line);
  pending_.clear();
}

void RunLogMemo::ClearLines() {
  pending_.clear();
  clear();
}

std::vector<std::string> RunLogMemo::Lines() {
  ShowPendingLines();
  std::vector<std::string> lines;
  const QTextDocument* shown = document();
  if (shown->isEmpty()) return lines;
  for (QTextBlock block = shown->begin(); block.isValid(); block = block.next()) {
    lines.push_back(block.text().toStdString());
  }
  return lines;
}
