/*
 * Maps seal size labels to millimetres and raster sides, picks a nominal size from a raster width,
 * probes two design planes, and supplies typeface and direction labels with their service codes.
 * sizeLabels is the one list that the index functions read. Both sideForIndex and indexForSide go
 * through sizeMm, so changing a label changes both mappings. Labels that begin with the square
 * mark name square seals.
 */
#include "raster/SealSizes.h"

#include "raster/Rounding.h"

#include <charconv>
#include <stdexcept>

namespace velisto::seal {

namespace {
const QString kSquareMark = QStringLiteral("角");
}

const QStringList &sizeLabels()
{
    static const QStringList labels{
        QStringLiteral("10"),     QStringLiteral("10.5"),   QStringLiteral("12"),
        QStringLiteral("13.5"),   QStringLiteral("15"),     QStringLiteral("16.5"),
        QStringLiteral("18"),     QStringLiteral("角9"),    QStringLiteral("角10.5"),
        QStringLiteral("角12"),   QStringLiteral("角13.5"), QStringLiteral("角15"),
        QStringLiteral("角18"),   QStringLiteral("角21"),   QStringLiteral("角24"),
    };
    return labels;
}

bool isSquareLabel(const QString &label) { return label.startsWith(kSquareMark); }

double sizeMm(const QString &label)
{
    QString number = label;
    if (isSquareLabel(number))
        number.remove(0, kSquareMark.size());
    const QByteArray text = number.toLatin1();
    double value = 0;
    // The check also rejects trailing text and an empty number, so a bare "角" throws.
    const auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (ec != std::errc() || end != text.constData() + text.size() || text.isEmpty())
        throw std::runtime_error(QStringLiteral("'%1' is not a valid seal size").arg(label).toStdString());
    return value;
}

// Example: 10.5 mm gives roundInt(210) + 40 = 250, and mmForSide(250) gives back 10.5.
int sideForMm(double mm) { return roundInt(20.0 * mm) + 40; }

int sideForIndex(int index) { return sideForMm(sizeMm(sizeLabels().at(index))); }

double mmForSide(int side) { return (side - 40) / 20.0; }

QString sizeValueText(const QString &label)
{
    // Example: "角10.5" reads as 10.5 mm and gives "210".
    return QString::number(roundHalfEven(sizeMm(label) * 20.0));
}

// The thresholds run in rising order, so the last one passed wins: w = 300 passes 250 and 280 and
// gives 13.5. Widths up to 250 give 10.5, and a non-square raster stops at 18.
double ladder(int w, bool square)
{
    double n = 10.5;
    if (w > 250) n = 12;
    if (w > 280) n = 13.5;
    if (w > 310) n = 15;
    if (w > 340) n = 16.5;
    if (w > 370) n = 18;
    if (square) {
        if (w > 430) n = 21;
        if (w > 490) n = 24;
    }
    return n;
}

QString ladderKey(int w, bool square)
{
    // With 'g' and 4 digits, 10.5 prints as "10.5" and 12 prints as "12".
    return QString::number(ladder(w, square), 'g', 4);
}

bool waku_hanbetsu(const DesignState &s)
{
    return s.BmpAryWaku.get(roundInt(s.width() / 2.0), 25) == 1;
}

bool kakumaru_hanbetsu(const DesignState &s) { return s.BmpAryInzai.get(35, 35) == 1; }

// Round and square labels can share a side (10.5 and 角10.5 both give 250), so the kind check
// chooses between them. The first match in list order wins.
int indexForSide(int side, bool square)
{
    const QStringList &labels = sizeLabels();
    for (int i = 0; i < labels.size(); ++i)
        if (isSquareLabel(labels[i]) == square && sideForIndex(i) == side)
            return i;
    return -1;
}

const QStringList &typefaceLabels()
{
    static const QStringList labels{QStringLiteral("篆書"), QStringLiteral("印相"),
                                    QStringLiteral("古印"), QStringLiteral("隷書"),
                                    QStringLiteral("楷書"), QStringLiteral("行書")};
    return labels;
}

QString typefaceCode(int index)
{
    static const char *codes[] = {"t", "i", "ko", "r", "ka", "g"};
    // The bounds check keeps any other index from reading past the six codes.
    return index >= 0 && index < 6 ? QString::fromLatin1(codes[index]) : QString();
}

const QStringList &directionLabels()
{
    static const QStringList labels{QStringLiteral("上から下"), QStringLiteral("右から左"),
                                    QStringLiteral("左から右")};
    return labels;
}

QString directionCode(int index)
{
    static const char *codes[] = {"tate", "migi", "hidari"};
    return index >= 0 && index < 3 ? QString::fromLatin1(codes[index]) : QString();
}

} // namespace velisto::seal
