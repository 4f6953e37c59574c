#pragma once
// The impression preview (how the carved seal prints) and the design text.
#include "raster/DesignState.h"

#include <QStringList>

namespace velisto {

// Renders the impression preview into bmp5 (the raster's size), red on white.
// The carve map BmpAryHori receives the printing map before the reach erosion.
// `panel4Visible` is the visibility of the transform panel: while it is shown
// the floating selection counts as ink and prints darker.
void preview(DesignState &s, bool panel4Visible);

// The design text: one line per row of the selection overlay bmp3 (which has
// the raster's size), one letter per pixel: "g" ink, "k" empty, "y" ink on the
// frame, "r" frame, "l" ink outside the blank, "b" outside the blank.
QStringList bmptostr(const DesignState &s);

namespace previewcolour {
constexpr std::uint32_t kPrints = 0xFF0000FFu;
constexpr std::uint32_t kPrintsFloating = 0xFF0000AAu;
constexpr std::uint32_t kBlank = 0xFFFFFFFFu;
} // namespace previewcolour

} // namespace velisto
