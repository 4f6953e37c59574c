#pragma once
// Printing the impression: one page, no print dialog.
#include "raster/DesignState.h"

class QPrinter;

namespace velisto::files {

// Renders the preview, asks the printer for its resolution nearest 600 dpi
// and draws the preview true size at the granted resolution, 20 mm from the
// canvas origin. Throws VelistoError when the document cannot begin or end.
void Button14Click(DesignState &s, bool panel4Visible, QPrinter &printer);

// The same on the default printer; throws VelistoError when there is none.
void Button14Click(DesignState &s, bool panel4Visible);

} // namespace velisto::files
