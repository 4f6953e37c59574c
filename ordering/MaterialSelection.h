#pragma once
// Which entry of the material window fits the design, and which seal size an
// entry's size key selects.
#include "ordering/MaterialEntries.h"
#include "raster/DesignState.h"

#include <optional>

namespace velisto::ordering {

// The design's size key: the size ladder's text of the raster width, "角"
// in front for a square seal.
QString designSizeKey(int width, bool square);
QString designSizeKey(const DesignState &design);

// The size index a size key selects: the labels of the seal size list from
// index 1 to 14; any other key selects nothing.
std::optional<int> sizeIndexForKey(const QString &key);

// The entry an activation selects for a design of size key `key` when
// entry `selected` (-1: none) is selected.
int preselect(const QList<MaterialEntry> &entries, int selected, const QString &key);

// The entry selected once the shop's list is appended to the entries:
// entry `selected` (-1: none) stays chosen, since entries are only ever
// appended; entry 0 only when none was.
int selectionAfterFetch(int selected, qsizetype entries);

} // namespace velisto::ordering
