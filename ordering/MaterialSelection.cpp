/*
 * Matches the design's size to the material entries and to the seal size list. It builds the
 * design's size key with the 角 mark, finds the size index of an entry's key and picks the entry to
 * select.
 */
#include "ordering/MaterialSelection.h"

#include "raster/SealSizes.h"

namespace velisto::ordering {

QString designSizeKey(int width, bool square)
{
    return (square ? QString(kSquareKeyMark) : QString()) + seal::ladderKey(width, square);
}

QString designSizeKey(const DesignState &design)
{
    return designSizeKey(design.width(), seal::kakumaru_hanbetsu(design));
}

std::optional<int> sizeIndexForKey(const QString &key)
{
    const QStringList &labels = seal::sizeLabels();
    // Only indices 1 to 14 can match, and never beyond the list's end, so index 0 is never
    // returned.
    for (int i = 1; i <= 14 && i < labels.size(); ++i)
        if (labels[i] == key)
            return i;
    return std::nullopt;
}

int preselect(const QList<MaterialEntry> &entries, int selected, const QString &key)
{
    int sel = 0;
    if (selected >= 0 && selected < entries.size()) {
        sel = selected;
        const MaterialEntry &chosen = entries[selected];
        // If the chosen entry does not fit the design, the same material is searched at the
        // design's key. For example, with "aka"/"12" chosen and key "角15", the built-in entry at
        // index 7 is found. Without a match the choice stays.
        if (chosen.sizeKey != key)
            for (int j = 0; j < entries.size(); ++j)
                if (entries[j].code == chosen.code && entries[j].sizeKey == key)
                    sel = j; // the last one wins
    } else {
        // With nothing selected, the search runs backwards so that the earliest matching entry is
        // kept; without any match, entry 0 is returned.
        for (int j = int(entries.size()) - 1; j >= 0; --j)
            if (entries[j].sizeKey == key)
                sel = j; // the first one wins
    }
    return sel;
}

int selectionAfterFetch(int selected, qsizetype entries)
{
    // An index of -1 or one past the entries falls back to 0.
    return selected >= 0 && selected < entries ? selected : 0;
}

} // namespace velisto::ordering
