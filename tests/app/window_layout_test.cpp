// The main window's layout, resize behaviour, fonts, tab order, colours and initial state.
#include <vector>

#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

#include "app/window/main_window.h"
#include "tests/app/window_test_support.h"

namespace {

// Checks the main window as it stands without a run: where its controls sit, how they follow a
// resize, their fonts and texts, the tab order and the drawn progress bar. One table of controls
// with their expected rectangles serves both the geometry and the font tests, so a control added
// to it is covered by both. Each test makes a form of its own, and only the progress bar test
// attaches a log, to move the bar.
QRect Rect(int left, int top, int width, int height) { return QRect(left, top, width, height); }

struct Place {
  const char* name;
  // Points into the form that the table was made from, which must outlive the table.
  QWidget* control;
  QRect atDesign;
  QRect afterResize;
};

// The second rectangle belongs to a window 200 pixels wider and 100 higher. The progress bar keeps
// to the bottom edge (top 471 to 571) and widens from 874 to 1074, the memo grows both ways (595
// by 369 to 795 by 469), the list grows only in height (438 to 538), and the other controls stay
// put. A changed design size means changing both columns.
std::vector<Place> LayoutTable(TMainForm& form) {
  return {
      {"ProgressBar", form.ProgressBar, Rect(0, 471, 874, 17), Rect(0, 571, 1074, 17)},
      {"Label2", form.Label2, Rect(271, 77, 24, 13), Rect(271, 77, 24, 13)},
      {"Label1", form.Label1, Rect(8, 8, 60, 13), Rect(8, 8, 60, 13)},
      {"LogsMemo", form.LogsMemo, Rect(271, 96, 595, 369), Rect(271, 96, 795, 469)},
      {"StartButton", form.StartButton, Rect(271, 8, 214, 63), Rect(271, 8, 214, 63)},
      {"StopButton", form.StopButton, Rect(597, 46, 75, 25), Rect(597, 46, 75, 25)},
      {"PauseButton", form.PauseButton, Rect(504, 46, 75, 25), Rect(504, 46, 75, 25)},
      {"CheckBox1", form.CheckBox1, Rect(504, 8, 125, 17), Rect(504, 8, 125, 17)},
      {"SkipKnownBox", form.SkipKnownBox, Rect(504, 27, 176, 17), Rect(504, 27, 176, 17)},
      {"CatsListBox", form.CatsListBox, Rect(8, 27, 257, 438), Rect(8, 27, 257, 538)},
      {"SettingsButton", form.SettingsButton, Rect(690, 8, 176, 25), Rect(690, 8, 176, 25)},
      {"HistoryButton", form.HistoryButton, Rect(690, 46, 176, 25), Rect(690, 46, 176, 25)},
  };
}

TEST(WindowLayout, ControlsSitWhereDesignedAndFollowTheirAnchorsOnResize) {
  TMainForm form(NoRunSetup());
  EXPECT_EQ(form.size(), QSize(874, 488));
  for (const Place& place : LayoutTable(form)) {
    EXPECT_EQ(place.control->geometry(), place.atDesign) << place.name;
  }
  // The first check runs before the window is shown, so the designed places must not depend on a
  // first layout pass.
  form.show();
  form.resize(1074, 588);
  ASSERT_EQ(form.size(), QSize(1074, 588));
  for (const Place& place : LayoutTable(form)) {
    EXPECT_EQ(place.control->geometry(), place.afterResize) << place.name;
  }
  // Going back to the first size shows that the anchors work both ways and that no rounding or
  // drift is left behind.
  form.resize(874, 488);
  for (const Place& place : LayoutTable(form)) {
    EXPECT_EQ(place.control->geometry(), place.atDesign) << place.name << " back at design size";
  }
}

TEST(WindowLayout, FontsAreTahomaOrAStandInAtTheDesignedPixelSizes) {
  TMainForm form(NoRunSetup());
  for (const Place& place : LayoutTable(form)) {
    // The start button alone has the large face of 19 pixels; the others in the table use 11.
    const int expected = place.control == form.StartButton ? 19 : 11;
    EXPECT_EQ(place.control->font().pixelSize(), expected) << place.name;
    EXPECT_EQ(place.control->font().families().value(0), "Tahoma") << place.name;
    // font() tells what was asked for, QFontInfo what the system really supplies. Checking both
    // shows that a substitute face still comes in the designed size.
    EXPECT_EQ(QFontInfo(place.control->font()).pixelSize(), expected) << place.name;
  }
  // Whatever face stands in, the texts fit the designed sizes and are not cut off.
  for (QLabel* label : {form.Label1, form.Label2}) {
    EXPECT_LE(label->fontMetrics().boundingRect(label->text()).right(), label->width())
        << label->text().toStdString();
  }
  // The size hint counts the box and its spacing as well as the text, so it is the right measure
  // here, where the labels need only their text.
  for (QCheckBox* box : {form.CheckBox1, form.SkipKnownBox})
    EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
  EXPECT_LE(form.StartButton->fontMetrics().horizontalAdvance(form.StartButton->text()),
            form.StartButton->width());
}

TEST(WindowLayout, TabOrderRunsStartPauseStopMemoCheckBoxesListSettingsHistory) {
  TMainForm form(NoRunSetup());
  std::vector<QWidget*> order;
  QWidget* widget = form.StartButton;
  // Follows the focus chain until it comes round to the start button. The test for an empty order
  // lets the first step through, as the walk begins on that very button, and the limit of 200 ends
  // the loop should the chain never return to it.
  for (int step = 0; step < 200 && (order.empty() || widget != form.StartButton); ++step) {
    // The chain also holds inner widgets, such as the parts of scrolling views, and controls that
    // Tab passes over. Only direct children of the form that accept Tab are kept.
    if (widget->parentWidget() == &form && (widget->focusPolicy() & Qt::TabFocus)) {
      order.push_back(widget);
    }
    widget = widget->nextInFocusChain();
  }
  const std::vector<QWidget*> expected{form.StartButton,    form.PauseButton,   form.StopButton,
                                       form.LogsMemo,       form.CheckBox1,     form.SkipKnownBox,
                                       form.CatsListBox,    form.SettingsButton, form.HistoryButton};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(form.LogsMemo->tabChangesFocus()) << "Tab leaves the memo like any control";
}

TEST(WindowLayout, OpensWithItsDesignedTextsAndState) {
  TMainForm form(NoRunSetup());
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Парсер производителей с сайта catalog.test"));
  EXPECT_EQ(form.Label1->text(), QString::fromUtf8("Рубрикатор"));
  EXPECT_EQ(form.Label2->text(), QString::fromUtf8("Логи"));
  EXPECT_EQ(form.StartButton->text(), QString::fromUtf8("СТАРТ"));
  EXPECT_EQ(form.PauseButton->text(), QString::fromUtf8("пауза"));
  EXPECT_EQ(form.StopButton->text(), QString::fromUtf8("стоп"));
  EXPECT_EQ(form.CheckBox1->text(), QString::fromUtf8("Тестовая выгрузка"));
  EXPECT_EQ(form.HistoryButton->text(), QString::fromUtf8("История…"));
  // The test export starts ticked and the box for new cards only starts clear, so an untouched
  // form makes a test export that does not skip known cards.
  EXPECT_TRUE(form.CheckBox1->isChecked());
  EXPECT_EQ(form.SkipKnownBox->text(), QString::fromUtf8("Только новые карточки"));
  EXPECT_FALSE(form.SkipKnownBox->isChecked());
  EXPECT_EQ(form.SettingsButton->text(), QString::fromUtf8("Настройки…"));
  EXPECT_LE(form.SettingsButton->sizeHint().width(), form.SettingsButton->width());
  EXPECT_FALSE(form.ResumeTimer->isActive());
  // Pause and stop are enabled as well, although no run exists yet.
  EXPECT_TRUE(form.StartButton->isEnabled() && form.CatsListBox->isEnabled() &&
              form.CheckBox1->isEnabled() && form.SkipKnownBox->isEnabled() &&
              form.PauseButton->isEnabled() && form.StopButton->isEnabled() &&
              form.SettingsButton->isEnabled());
  EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
  EXPECT_TRUE(form.autoFillBackground());

  EXPECT_EQ(form.LogsMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(form.LogsMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form.LogsMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(form.LogsMemo->isReadOnly());
  EXPECT_TRUE(form.LogLines().empty());

  EXPECT_EQ(form.CatsListBox->count(), 0);
  EXPECT_EQ(form.CatsListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(form.CatsListBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // With sorting off the rows keep the order in which they were added, which the next test checks
  // with real entries.
  EXPECT_FALSE(form.CatsListBox->isSortingEnabled());

  EXPECT_FALSE(form.ProgressBar->isTextVisible());
  EXPECT_EQ(form.ProgressMax(), 0);
  EXPECT_EQ(form.ProgressPosition(), 0);
}

TEST(WindowLayout, CategoryRowsAreThirteenPixelsHighInFileOrder) {
  TMainForm form(NoRunSetup());
  // The labels are in neither alphabetical nor address order, so a list that sorted by either
  // would fail the check.
  form.CatsListBox->ShowEntries({{"Б", "https://a/2"}, {"А", "0"}, {"В", "https://a/1"}});
  form.show();
  ASSERT_EQ(form.CatsListBox->count(), 3);
  const char* labels[] = {"Б", "А", "В"};
  for (int row = 0; row < 3; ++row) {
    QListWidgetItem* item = form.CatsListBox->item(row);
    EXPECT_EQ(item->text(), QString::fromUtf8(labels[row]));
    EXPECT_EQ(form.CatsListBox->visualItemRect(item).height(), 13) << row;
  }
}

// Pixels of the drawn bar: the gradient runs from green on the left to money green on
// the right, in one continuous block; an empty bar (maximum 0) shows no green at all.
TEST(WindowLayout, ProgressBarDrawsAGreenGradientAndNoBusyAnimation) {
  TMainForm form(NoRunSetup());
  form.show();
  auto log = std::make_shared<RunLog>();
  form.ShowLog(log, false);
  log->SetProgress({10, 10});
  // The form takes over the log's progress in its event loop, not inside SetProgress, so the
  // events have to be pumped before the bar is read.
  ASSERT_TRUE(PumpUntil([&] { return form.ProgressMax() == 10; }));
  ASSERT_TRUE(PumpUntilShown(form));
  const QImage full = form.ProgressBar->grab().toImage();
  // Samples the middle row, starting at the third pixel from each side to keep clear of the bar's
  // edge.
  const int middle = full.height() / 2;
  const QColor left = full.pixelColor(2, middle);
  const QColor right = full.pixelColor(full.width() - 3, middle);
  // A tolerance of 12 per colour allows for the samples lying slightly inside the ends of the
  // gradient and for rounding.
  EXPECT_NEAR(left.red(), 0, 12);
  EXPECT_NEAR(left.green(), 128, 12);
  EXPECT_NEAR(right.red(), 192, 12);
  EXPECT_NEAR(right.green(), 220, 12);
  int gaps = 0;
  // Adds 1 for each pixel whose green is under 100. The gradient runs from 128 up to 220, so even
  // its darkest point less the tolerance, 116, stays above that limit.
  for (int x = 2; x < full.width() - 3; ++x) gaps += full.pixelColor(x, middle).green() < 100;
  EXPECT_EQ(gaps, 0) << "continuous, no blocks";

  log->SetProgress({0, 0});
  ASSERT_TRUE(PumpUntil([&] { return form.ProgressMax() == 0; }));
  ASSERT_TRUE(PumpUntilShown(form));
  // Qt draws a moving busy indicator when a bar's minimum and maximum are both 0. The bar itself
  // must therefore keep a real range while ProgressMax() reports 0.
  EXPECT_NE(form.ProgressBar->maximum(), form.ProgressBar->minimum()) << "no busy animation";
  const QImage empty = form.ProgressBar->grab().toImage();
  // The same pixel that was green on the full bar must now have another colour, which shows that
  // the old drawing is gone.
  EXPECT_NE(empty.pixelColor(2, middle), left);
}

}  // namespace
