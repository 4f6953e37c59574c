#pragma once
// The material window's entries: the ten built in and the records of the
// shop's material list.
#include <QChar>
#include <QList>
#include <QString>

namespace velisto::ordering {

// The mark in front of a square seal's size key ("角15").
inline constexpr QChar kSquareKeyMark = u'角';

struct MaterialEntry {
    QString text;    // what the list shows
    QString code;    // the shop's material code, sent as "sozai"
    QString sizeKey; // "12", "角15", ...
    bool operator==(const MaterialEntry &) const = default;
};

// The ten entries the window starts with, all of material "aka".
const QList<MaterialEntry> &builtInMaterials();

// The records of the material list's first line. Each record ends with ",":
// display text ":" code ":" size key (the key keeps any further ":"). A
// record whose display text is shorter than two characters adds nothing;
// text behind the last "," is ignored.
QList<MaterialEntry> parseMaterialRecords(const QString &line);

} // namespace velisto::ordering
