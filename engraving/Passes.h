#pragma once
// The two passes of the engraving program over the carve map BmpAryHori.
#include "raster/DesignState.h"
#include "engraving/NcSettings.h"
#include "engraving/TraceEngine.h"

namespace velisto::engraving {

// Main pass: clears the carve map row by row in a zigzag at the main depth
// (ComboBox7) and feed (ComboBox9). Boundary pixels are left to the outline
// pass unless both depth texts are equal.
void HonBori2(DesignState &s, const NcSettings &settings, NcMemos &memos);

// Outline pass: follows the carve map's boundary pixels at the outline depth
// (ComboBox6) and feed (ComboBox8).
void rinkakuHori(DesignState &s, const NcSettings &settings, NcMemos &memos);

} // namespace velisto::engraving
