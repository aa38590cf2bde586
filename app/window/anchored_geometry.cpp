#include "app/window/anchored_geometry.h"

#include <algorithm>
#include <utility>

Anchors AnchoredTo(std::initializer_list<Anchor> anchors) {
  Anchors result{0};
  for (Anchor anchor : anchors) result.bits |= static_cast<unsigned>(anchor);
  return result;
}

namespace {

// One axis: the near edge `nearAnchored`, the far edge `farAnchored`, `growth` the
// change of the client's extent along the axis. Returns {start, extent}.
std::pair<int, int> AnchoredSpan(int start, int extent, bool nearAnchored, bool farAnchored,
                                 int growth) {
  if (nearAnchored && farAnchored) return {start, std::max(0, extent + growth)};
  if (farAnchored) return {start + growth, extent};
  if (!nearAnchored) return {start + growth / 2, extent};  // neither: stays centred
  return {start, extent};
}

}  // namespace

QRect AnchoredRect(const QRect& design, Anchors anchors, QSize designClient, QSize client) {
  auto [left, width] = AnchoredSpan(design.left(), design.width(), anchors.Has(Anchor::Left),
                                    anchors.Has(Anchor::Right),
                                    client.width() - designClient.width());
  auto [top, height] = AnchoredSpan(design.top(), design.height(), anchors.Has(Anchor::Top),
                                    anchors.Has(Anchor::Bottom),
                                    client.height() - designClient.height());
  return QRect(left, top, width, height);
}
