#include "app/window/run_log_memo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "app/window/flat_scroll_bar_style.h"

RunLogMemo::RunLogMemo(QWidget* parent) : QPlainTextEdit(parent) { UseFlatScrollBars(*this); }

void RunLogMemo::AddLine(const QString& line) { pending_.append(line); }

void RunLogMemo::ShowPendingLines() {
  if (pending_.isEmpty()) return;
  const bool atBottom = LastLineInView();
  // Each line goes in as appendPlainText() puts it, a new block after the last one unless
  // the document is still empty, so the document comes out the same; and each as a change
  // of its own: the layout then lays out only the new block and leaves what is shown alone,
  // where a change of several blocks at once has it repaint the whole memo. The one scroll
  // below then moves what is shown and paints only the new lines.
  QTextCursor end(document());
  for (const QString& line : std::as_const(pending_)) {
    end.beginEditBlock();  // first, so that moving the cursor lays nothing out
    end.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) end.insertBlock();
    end.insertText(line);
    end.endEditBlock();
  }
  pending_.clear();
  // As appendPlainText() does: a memo that showed its last line follows the new ones.
  if (atBottom) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool RunLogMemo::LastLineInView() const {
  const QRectF last = blockBoundingGeometry(document()->lastBlock()).translated(contentOffset());
  return isVisible() && last.bottom() <= viewport()->rect().bottom();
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
