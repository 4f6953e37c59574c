/*
 * Supplies the material window's entries: a fixed list built once, and a parser for the records in
 * the first line of the shop's material list.
 */
#include "ordering/MaterialEntries.h"

#include "net/ShopProtocol.h"

namespace velisto::ordering {

const QList<MaterialEntry> &builtInMaterials()
{
    // The list is built on the first call and then shared. It holds six round sizes followed by
    // four square ones, all of material "aka", such as "10.5mm"/"aka"/"10.5" and
    // "角21mm"/"aka"/"角21".
    static const QList<MaterialEntry> entries = [] {
        const QString square(kSquareKeyMark);
        QList<MaterialEntry> list;
        for (const char *mm : {"10.5", "12", "13.5", "15", "16.5", "18"})
            list.append({QString::fromLatin1(mm) + QStringLiteral("mm"), QStringLiteral("aka"),
                         QString::fromLatin1(mm)});
        for (const char *mm : {"12", "15", "18", "21"})
            list.append({square + QString::fromLatin1(mm) + QStringLiteral("mm"), QStringLiteral("aka"),
                         square + QString::fromLatin1(mm)});
        return list;
    }();
    return entries;
}

QList<MaterialEntry> parseMaterialRecords(const QString &line)
{
    QList<MaterialEntry> out;
    const QChar end = QLatin1Char(shop::kRecordEnd);
    const QChar field = QLatin1Char(shop::kRecordFieldSeparator);
    qsizetype from = 0;
    for (;;) {
        // Each record runs up to the next ","; from then moves past that comma.
        const qsizetype comma = line.indexOf(end, from);
        if (comma < 0)
            break; // the text behind the last "," is no record
        const QString record = line.mid(from, comma - from);
        from = comma + 1;
        MaterialEntry e;
        QString rest = record;
        // With no ":" in a record, the display text stays empty, and the check below drops the
        // record.
        if (const qsizetype c = record.indexOf(field); c >= 0) {
            e.text = record.left(c);
            rest = record.mid(c + 1);
        }
        // The second ":" splits the code from the size key, and the key keeps any later colons.
        // For example, "赤 12mm:aka:12," gives text "赤 12mm", code "aka" and key "12".
        if (const qsizetype c = rest.indexOf(field); c >= 0) {
            e.code = rest.left(c);
            e.sizeKey = rest.mid(c + 1);
        } else {
            e.sizeKey = rest;
        }
        // A record such as "x:aka:12" is dropped, because its text has only one character.
        if (e.text.size() >= 2)
            out.append(e);
    }
    return out;
}

} // namespace velisto::ordering
