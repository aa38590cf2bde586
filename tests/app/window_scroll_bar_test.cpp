// The window's scroll bars (the log memo's and the category list's): they look as the
// application style draws scroll bars, and they are painted on the window thread alone,
// without Qt's thread pool.
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "app/window/main_window.h"
#include "tests/app/window_test_support.h"

namespace {

QImage Painted(QScrollBar& bar) {
  QImage image(bar.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  bar.render(&image);
  return image;
}

struct Difference {
  double mean = 0;   // per pixel, the largest of the three channels' differences
  double share = 0;  // of the pixels that differ by more than 8 levels
};

Difference Compare(const QImage& a, const QImage& b) {
  long sum = 0, far = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
      sum += d;
      far += d > 8;
    }
  }
  const double pixels = static_cast<double>(a.width()) * a.height();
  return {static_cast<double>(sum) / pixels, static_cast<double>(far) / pixels};
}

std::vector<QScrollBar*> ScrollBars(TMainForm& form) {
  return {form.LogsMemo->verticalScrollBar(), form.LogsMemo->horizontalScrollBar(),
          form.CatsListBox->verticalScrollBar()};
}

const char* Named(const QScrollBar* bar) {
  return bar->orientation() == Qt::Vertical ? "vertical" : "horizontal";
}

long VoluntarySwitchesOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// The bars against plain scroll bars of the application style in the same state: the
// slider at the start, in the middle and at the end, on the designed window and on a
// large one.
TEST(WindowScrollBars, LookAsTheApplicationStyleDrawsThem) {
  TMainForm form(NoRunSetup());
  form.show();
  for (const QSize& window : {QSize(874, 488), QSize(1274, 888)}) {
    form.resize(window);
    for (QScrollBar* bar : ScrollBars(form)) {
      for (const int value : {0, 40, 100}) {
        SCOPED_TRACE(testing::Message() << window.width() << "x" << window.height() << " "
                                        << Named(bar) << " at " << value);
        QScrollBar plain(bar->orientation());
        for (QScrollBar* each : {bar, &plain}) {
          each->setRange(0, 100);
          each->setPageStep(30);
          each->setValue(value);
        }
        plain.resize(bar->size());
        ASSERT_NE(bar->style(), plain.style());
        const Difference difference = Compare(Painted(*bar), Painted(plain));
        EXPECT_LT(difference.mean, 2.0);
        EXPECT_LT(difference.share, 0.05);
      }
    }
  }
}

// Qt's raster painter hands long gradient and half-transparent fills to its pooled
// threads and waits for them: a voluntary context switch of the painting thread.
TEST(WindowScrollBars, ArePaintedWithoutWaitingForOtherThreads) {
  TMainForm form(NoRunSetup());
  form.show();
  form.resize(1274, 888);
  constexpr int kPaints = 20;
  for (QScrollBar* bar : ScrollBars(form)) {
    SCOPED_TRACE(Named(bar));
    bar->setRange(0, 1000);
    Painted(*bar);  // whatever a first paint sets up
    const long before = VoluntarySwitchesOfThisThread();
    for (int paint = 0; paint < kPaints; ++paint) {
      bar->setValue(paint * 50);
      Painted(*bar);
    }
    EXPECT_LT(VoluntarySwitchesOfThisThread() - before, kPaints / 4);
  }
}

}  // namespace
