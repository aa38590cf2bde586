// The window's scroll bars (the log memo's and the category list's), painted in the look of the application's Fusion style with
// opaque fills only. Fusion fills a bar with gradients and half-transparent lines along
// its whole length; Qt's raster painter splits any such fill of more than about a hundred
// pixel rows (or pixels of a line) over its thread pool, waking pooled threads for each
// repaint of the bar. Here each gradient is painted as the strips of one colour across
// the bar that it is made of, and each half-transparent line as its colour already laid
// over what lies beneath, which the painter fills directly on the window thread.
//
// Everything but the painting of scroll bars (their sizes, where the slider and buttons
// lie, the reaction to the mouse) is the application style's. Window thread only, as
// every style; set it on a widget with QWidget::setStyle, which does not take ownership.
#pragma once

#include <QProxyStyle>

class QAbstractScrollArea;

class FlatScrollBarStyle : public QProxyStyle {
 public:
  // On a new instance of the application style.
  FlatScrollBarStyle();

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
};

// Gives both scroll bars of `area` a FlatScrollBarStyle of its own, owned by `area`.
// Call it once its scroll bars exist (from the area's constructor on).
void UseFlatScrollBars(QAbstractScrollArea& area);
