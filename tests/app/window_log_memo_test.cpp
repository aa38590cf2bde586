// The log memo shows the lines it has taken in one go: the document and the scrolling
// come out as a plain text box that had every line appended on its own, and what it has
// painted bit by bit on the screen is what it paints afresh.
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "app/window/run_log_memo.h"

namespace {

// Feeds the same lines to the log memo and to a plain QPlainTextEdit and compares the two after
// each batch, so Qt's own widget supplies the expected text and scroll position. The memo collects
// a batch through AddLine and displays it with one ShowPendingLines, while the plain box appends
// line by line. A second test moves the memo's scroll bar between batches.
struct Batches {
  const char* name;
  std::vector<std::vector<std::string>> batches;  // each shown in one go
};

void PrintTo(const Batches& batches, std::ostream* out) { *out << batches.name; }

class LogMemoShowing : public testing::TestWithParam<Batches> {};

TEST_P(LogMemoShowing, GivesTheDocumentOfLinesAppendedOneByOne) {
  QWidget window;
  window.resize(400, 300);
  RunLogMemo memo(&window);
  QPlainTextEdit plain(&window);
  // The vertical scroll value depends on how many lines fit, so both boxes need the same height
  // and no wrapping before their scroll bars can be compared.
  for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(&memo), &plain}) {
    edit->setGeometry(0, 0, 400, 150);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  window.show();
  for (const std::vector<std::string>& batch : GetParam().batches) {
    for (const std::string& line : batch) {
      memo.AddLine(QString::fromStdString(line));
      plain.appendPlainText(QString::fromStdString(line));
    }
    memo.ShowPendingLines();
    EXPECT_FALSE(memo.HasPendingLines());
    EXPECT_EQ(memo.toPlainText(), plain.toPlainText());
    EXPECT_EQ(memo.blockCount(), plain.blockCount());
    EXPECT_EQ(memo.verticalScrollBar()->value(), plain.verticalScrollBar()->value());
  }
  std::vector<std::string> blocks;
  for (QTextBlock block = plain.document()->begin(); block.isValid(); block = block.next()) {
    blocks.push_back(block.text().toStdString());
  }
  // A QTextDocument without text still has one block, which the loop would report as one empty
  // line.
  if (plain.document()->isEmpty()) blocks.clear();
  EXPECT_EQ(memo.Lines(), blocks);
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int n = 0; n < count; ++n) lines.push_back("01.02.2024 10:00:00: строка " + std::to_string(n));
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogMemoShowing,
    testing::Values(
        Batches{"OneBatch", {Numbered(3)}},
        Batches{"ManyBatchesPastTheBottom", {Numbered(4), Numbered(30), Numbered(1), Numbered(50)}},
        Batches{"AnEmptyFirstLineIsSwallowedAsByAppend", {{"", "x"}, {"", "y"}}},
        Batches{"AParagraphSeparatorSplitsTheLine", {{"a\u2029b", "c"}}},
        Batches{"NothingToShow", {{}, {"x"}, {}}}),
    [](const testing::TestParamInfo<Batches>& test) { return test.param.name; });

// Scrolled up by the user, the memo stays where it is; at its last line, it follows.
TEST(LogMemoShowingScrolled, StaysWhereTheUserScrolledAndFollowsFromTheBottom) {
  QWidget window;
  RunLogMemo memo(&window);
  memo.setGeometry(0, 0, 400, 150);
  window.show();
  for (const std::string& line : Numbered(60)) memo.AddLine(QString::fromStdString(line));
  memo.ShowPendingLines();
  QScrollBar* bar = memo.verticalScrollBar();
  // Position 5 must lie clearly above the bottom, or staying and following would look alike.
  ASSERT_GT(bar->maximum(), 10);
  EXPECT_EQ(bar->value(), bar->maximum());
  bar->setValue(5);
  for (const std::string& line : Numbered(20)) memo.AddLine(QString::fromStdString(line));
  memo.ShowPendingLines();
  EXPECT_EQ(bar->value(), 5);
  bar->setValue(bar->maximum());
  for (const std::string& line : Numbered(20)) memo.AddLine(QString::fromStdString(line));
  memo.ShowPendingLines();
  EXPECT_EQ(bar->value(), bar->maximum());
  // 60 + 20 + 20 lines.
  EXPECT_EQ(memo.blockCount(), 100);
}

// Each show scrolls what the screen holds and paints only what is new: the screen then
// holds what the memo paints afresh, show after show, also past the bottom.
TEST(LogMemoShowingOnScreen, HoldsWhatTheMemoPaintsAfresh) {
  QWidget window;
  window.resize(420, 200);
  RunLogMemo memo(&window);
  memo.setGeometry(10, 10, 400, 150);
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  window.show();
  QApplication::processEvents();
  int shown = 0;
  for (const int count : {3, 1, 2, 9, 1, 4}) {
    for (const std::string& line : Numbered(count)) {
      memo.AddLine(QString::fromStdString(line + " / " + std::to_string(shown)));
    }
    shown += count;
    memo.ShowPendingLines();
    QApplication::processEvents();
    const QImage onScreen = window.screen()
                                ->grabWindow(window.winId(), memo.x(), memo.y(), memo.width(), memo.height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    const QImage afresh = memo.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(onScreen.size(), afresh.size());
    EXPECT_TRUE(onScreen == afresh) << "after " << shown << " lines";
  }
}

}  // namespace
