#pragma once
// The corner tools: the rectangle between two clicked pixels is rebuilt from
// where the ink crosses its four edges, with an elliptic (kadomaru) or a
// right-angled (tyokkaku) shape. Both write only the design raster; the
// caller brings the ink plane up to date with MyClearner.
#include "raster/DesignState.h"

#include <QString>
#include <functional>

namespace velisto {

// Receives the notices of corner rounding ("ra2:" and "rb2:" with the inner
// radii) in the order they are shown.
using CornerNotice = std::function<void(const QString &)>;

// Rounds the corner in the rectangle of (x1, y1) and (x2, y2), in any order.
// False, and nothing written, when a corner lies outside the raster.
bool kadomaru(DesignState &s, int x1, int y1, int x2, int y2, const CornerNotice &notice = {});

// Squares the corner in the rectangle of (x1, y1) and (x2, y2), in any order.
// False, and nothing written, when a corner lies outside the raster.
bool tyokkaku(DesignState &s, int x1, int y1, int x2, int y2);

} // namespace velisto
