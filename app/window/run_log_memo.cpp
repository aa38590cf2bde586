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
  // One change of the document for all of them, so the memo is laid out, scrolled and
  // painted once; each line goes in as appendPlainText() puts it, a new block after the
  // last one unless the document is still empty, so the document comes out the same.
  QTextCursor end(document());
  end.beginEditBlock();  // first, so that moving the cursor lays nothing out
  end.movePosition(QTextCursor::End);
  for (const QString& line : std::as_const(pending_)) {
    if (!document()->isEmpty()) end.insertBlock();
    end.insertText(line);
  }
  end.endEditBlock();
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
