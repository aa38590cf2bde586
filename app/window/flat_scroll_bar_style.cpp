#include "app/window/flat_scroll_bar_style.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace {

// The colours Fusion derives from a palette for its scroll bars.
QColor ButtonColour(const QPalette& palette) {
  QColor colour = palette.button().color();
  const int gray = qGray(colour.rgb());
  colour = colour.lighter(100 + std::max(1, (180 - gray) / 6));
  colour.setHsv(colour.hue(), colour.saturation() * 3 / 4, colour.value());
  return colour;
}

QColor WithAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

// `top`, with its alpha, laid over the opaque `below`.
QColor Over(const QColor& top, const QColor& below) {
  const float a = top.alphaF();
  return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                          top.greenF() * a + below.greenF() * (1 - a),
                          top.blueF() * a + below.blueF() * (1 - a));
}

QColor Between(const QColor& from, const QColor& to, float share) {
  return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                          from.greenF() + (to.greenF() - from.greenF()) * share,
                          from.blueF() + (to.blueF() - from.blueF()) * share);
}

// A gradient across the bar, from its inner edge (0) to its outer edge (1).
struct Ramp {
  std::vector<std::pair<float, QColor>> stops;  // in order, from 0 to 1

  QColor At(float t) const {
    for (std::size_t next = 1; next < stops.size(); ++next) {
      const auto& [from, fromColour] = stops[next - 1];
      const auto& [to, toColour] = stops[next];
      if (t <= to) return Between(fromColour, toColour, to > from ? (t - from) / (to - from) : 0);
    }
    return stops.back().second;
  }
};

Ramp Linear(const QColor& inner, const QColor& outer) { return {{{0.0f, inner}, {1.0f, outer}}}; }

// Paints one scroll bar with opaque fills, in the bar's own terms: `along` its length
// and `across` it, across 0 being the edge that faces the scrolled content.
class FlatBar {
 public:
  FlatBar(QPainter& painter, const QStyleOptionSlider& bar, const QStyle& style,
          const QWidget* widget)
      : painter_(painter), bar_(bar), style_(style), widget_(widget),
        vertical_(bar.orientation == Qt::Vertical) {
    const QColor button = ButtonColour(bar.palette);
    outline_ = WithAlpha(bar.palette.window().color().darker(140), 180);
    const QColor edge = button.darker(107), middle = button.darker(105);
    groove_ = {{{0.0f, edge}, {0.1f, middle}, {0.9f, middle}, {1.0f, edge}}};
    raised_ = Linear(button.lighter(108), button);
    const QColor start = button.lighter(118);
    hovered_ = Linear(start.darker(102), button.lighter(102));
    pressedSlider_ = Linear(Between(button, start, 0.4f), Between(button, start, 0.4f));
    pressedButton_ = Linear(button, button);
    arrow_ = WithAlpha(bar.palette.windowText().color(), 160);
  }

  void Paint() {
    Groove();
    Part(QStyle::SC_ScrollBarSlider, pressedSlider_, Ends::Around);
    Part(QStyle::SC_ScrollBarSubLine, pressedButton_, Ends::Last);
    Part(QStyle::SC_ScrollBarAddLine, pressedButton_, Ends::First);
  }

 private:
  // Where a part's outline lies across the bar: on its last or first line (the buttons,
  // on the side of the groove), or on the lines just before and after it (the slider).
  enum class Ends { First, Last, Around };

  int Thickness() const { return vertical_ ? bar_.rect.width() : bar_.rect.height(); }
  int AcrossStart() const { return vertical_ ? bar_.rect.left() : bar_.rect.top(); }
  float Share(int across) const {
    return Thickness() > 1 ? static_cast<float>(across) / static_cast<float>(Thickness() - 1) : 0;
  }
  static int First(const QRect& part, bool vertical) { return vertical ? part.top() : part.left(); }
  static int Last(const QRect& part, bool vertical) { return vertical ? part.bottom() : part.right(); }

  // The rectangle from along `from` to `to` at the across positions `acrossFrom`..`acrossTo`.
  QRect Span(int from, int to, int acrossFrom, int acrossTo) const {
    const int a0 = AcrossStart() + acrossFrom, a1 = AcrossStart() + acrossTo;
    return vertical_ ? QRect(QPoint(a0, from), QPoint(a1, to)) : QRect(QPoint(from, a0), QPoint(to, a1));
  }
  void Fill(const QRect& rect, const QColor& opaque) { painter_.fillRect(rect, opaque); }

  // Each across position of `from`..`to` in its colour of `ramp`, seen through `over`
  // when that is valid.
  void Strips(int from, int to, const Ramp& ramp, const QColor& over = {}) {
    for (int across = 0; across < Thickness(); ++across) {
      const QColor colour = ramp.At(Share(across));
      Fill(Span(from, to, across, across), over.isValid() ? Over(over, colour) : colour);
    }
  }

  void Groove() {
    const int from = First(bar_.rect, vertical_), to = Last(bar_.rect, vertical_);
    Strips(from, to, groove_);
    Fill(Span(from, to, 0, 0), Over(outline_, groove_.At(0)));
    // Fusion's faint second line along a vertical groove; a horizontal one has none.
    if (vertical_) Fill(Span(from, to, 1, 1), Over(WithAlpha(outline_, 40), groove_.At(Share(1))));
  }

  const Ramp& RampOf(QStyle::SubControl part, const Ramp& pressed) const {
    if (!(bar_.activeSubControls & part)) return raised_;
    if (bar_.state & QStyle::State_Sunken) return pressed;
    return (bar_.state & QStyle::State_MouseOver) ? hovered_ : raised_;
  }

  void Part(QStyle::SubControl part, const Ramp& pressed, Ends ends) {
    if (!(bar_.subControls & part)) return;
    const QRect rect = style_.subControlRect(QStyle::CC_ScrollBar, &bar_, part, widget_);
    if (!rect.isValid()) return;
    const Ramp& ramp = RampOf(part, pressed);
    const int from = First(rect, vertical_), to = Last(rect, vertical_);
    Strips(from, to, ramp);
    Fill(Span(from, to, 0, 0), Over(outline_, ramp.At(0)));
    const QColor contrast(255, 255, 255, 40);
    Fill(Span(from, to, Thickness() - 1, Thickness() - 1), Over(contrast, ramp.At(1)));
    if (ends == Ends::First) Strips(from, from, ramp, outline_);
    if (ends == Ends::Last) Strips(to, to, ramp, outline_);
    if (ends == Ends::Around) {
      if (from > First(bar_.rect, vertical_)) Strips(from - 1, from - 1, groove_, outline_);
      if (to < Last(bar_.rect, vertical_)) Strips(to + 1, to + 1, groove_, outline_);
    }
    if (part == QStyle::SC_ScrollBarSubLine) Arrow(from, to - 1, ramp, true);
    if (part == QStyle::SC_ScrollBarAddLine) Arrow(from + 1, to, ramp, false);
  }

  // A small triangle in the middle of `from`..`to`, its tip towards the bar's start
  // (`towardsStart`) or its end, with a half-strong pixel on each side of each row.
  void Arrow(int from, int to, const Ramp& ramp, bool towardsStart) {
    const int room = std::min(to - from + 1, Thickness() - 2);
    const int base = std::min(8, room - room % 2);
    if (base < 2) return;
    const int rows = base / 2;
    const int firstRow = from + (to - from + 1 - rows) / 2;
    const int centre = 1 + (Thickness() - 1) / 2;  // across, between the outline and the edge
    const QColor strong = Over(arrow_, ramp.At(Share(centre)));
    const QColor half = Over(WithAlpha(arrow_, arrow_.alpha() / 2), ramp.At(Share(centre)));
    for (int row = 0; row < rows; ++row) {
      const int along = towardsStart ? firstRow + row : firstRow + rows - 1 - row;
      const int core = 2 * row;
      const int left = centre - 1 - row;
      if (core > 0) Fill(Span(along, along, left + 1, left + core), strong);
      Fill(Span(along, along, left, left), half);
      Fill(Span(along, along, left + core + 1, left + core + 1), half);
    }
  }

  QPainter& painter_;
  const QStyleOptionSlider& bar_;
  const QStyle& style_;
  const QWidget* widget_;
  const bool vertical_;
  QColor outline_, arrow_;
  Ramp groove_, raised_, hovered_, pressedSlider_, pressedButton_;
};

}  // namespace

FlatScrollBarStyle::FlatScrollBarStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void FlatScrollBarStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || bar == nullptr || painter == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  FlatBar(*painter, *bar, *this, widget).Paint();
  painter->restore();
}

void UseFlatScrollBars(QAbstractScrollArea& area) {
  // A child of the area made after its scroll bars, so it is deleted after them.
  auto* style = new FlatScrollBarStyle;
  style->setParent(&area);
  area.verticalScrollBar()->setStyle(style);
  area.horizontalScrollBar()->setStyle(style);
}
