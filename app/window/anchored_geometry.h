// Where a control goes when its window is resized: each control keeps its designed
// distance to the edges it is anchored to. A control anchored to left and right grows
// with the width, one anchored to top and bottom with the height; a control anchored
// only to the left and top keeps its designed place and size. Pure computation, any
// thread.
#pragma once

#include <initializer_list>

#include <QRect>
#include <QSize>

enum class Anchor : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };

struct Anchors {
  unsigned bits = static_cast<unsigned>(Anchor::Left) | static_cast<unsigned>(Anchor::Top);
  bool Has(Anchor anchor) const { return (bits & static_cast<unsigned>(anchor)) != 0; }
};

Anchors AnchoredTo(std::initializer_list<Anchor> anchors);

// The control's rectangle in a client area of `client`, given its rectangle `design`
// in the designed client area `designClient`. Widths and heights never go below 0.
QRect AnchoredRect(const QRect& design, Anchors anchors, QSize designClient, QSize client);
