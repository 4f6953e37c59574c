#include "Fill.h"

namespace velisto {

// Placeholder until the region fills are in this tree.
void MyFloodFill(velisto::DesignState &, int, int, bool) {}

} // namespace velisto
