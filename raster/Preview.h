#pragma once
#include "DesignState.h"

#include <QStringList>

namespace velisto {

// Renders the impression preview into bmp5 (and the printing map into BmpAryHori).
void preview(DesignState &s, bool panel4Visible);

// The design text: one line per row of the overlay, one letter per pixel.
QStringList bmptostr(const DesignState &s);

} // namespace velisto
