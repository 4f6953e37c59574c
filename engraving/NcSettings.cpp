/*
 * Supplies the item lists and default indices of the NC panel's drop-down lists and reads the
 * numbers typed or chosen there. The diameter is parsed with the user's locale and no group
 * separators, while the angle goes through std::from_chars, which always takes '.' as the decimal
 * point. checkedDiameter wraps readDiameter with a range check against largestBlankMm().
 * enlargedDiameterText scales a diameter for a design without a frame and writes it back in the
 * same locale, so readDiameter can parse it again.
 */
#include "engraving/NcSettings.h"

#include "platform/Platform.h"
#include "raster/SealSizes.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace velisto::engraving {

namespace {

// The base feed list shared by three lists; programFeedItems appends "500", which becomes index 7,
// its default.
QStringList feedItems()
{
    return {QStringLiteral("50"),  QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200"),
            QStringLiteral("250"), QStringLiteral("300"), QStringLiteral("400")};
}

// The user's locale for the diameter, read and written without group separators.
QLocale diameterLocale()
{
    QLocale locale;
    // With RejectGroupSeparator, a text holding the locale's group separator fails instead of
    // being read as a larger number; OmitGroupSeparator keeps toString from writing one, so the
    // texts written here read back.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

const ItemList &outlineDepthItems()
{
    // Default index 2 selects "0.25", the same text as NcSettings::outlineDepth's default; each
    // list's index likewise picks its NcSettings default.
    static const ItemList list{{QStringLiteral("0.15"), QStringLiteral("0.2"), QStringLiteral("0.25"),
                                QStringLiteral("0.4")},
                               2};
    return list;
}

const ItemList &mainDepthItems()
{
    static const ItemList list{{QStringLiteral("0.4"), QStringLiteral("0.5"), QStringLiteral("0.6"),
                                QStringLiteral("0.65"), QStringLiteral("0.7")},
                               3};
    return list;
}

const ItemList &outlineFeedItems()
{
    static const ItemList list{feedItems(), 3};
    return list;
}

const ItemList &mainFeedItems()
{
    static const ItemList list{feedItems(), 5};
    return list;
}

const ItemList &programFeedItems()
{
    static const ItemList list{feedItems() << QStringLiteral("500"), 7};
    return list;
}

const ItemList &spindleItems()
{
    static const ItemList list{{QStringLiteral("500"), QStringLiteral("600"), QStringLiteral("700"),
                                QStringLiteral("850"), QStringLiteral("1000")},
                               3};
    return list;
}

const ItemList &angleItems()
{
    static const ItemList list{{QStringLiteral("-135"), QStringLiteral("-90"), QStringLiteral("-45"),
                                QStringLiteral("0"), QStringLiteral("45"), QStringLiteral("90"),
                                QStringLiteral("135"), QStringLiteral("180")},
                               3};
    return list;
}

double readDiameter(const QString &text)
{
    bool ok = false;
    const double d = diameterLocale().toDouble(text, &ok);
    if (!ok)
        throw VelistoError(QStringLiteral("'%1' は浮動小数点数ではありません").arg(text));
    return d;
}

double largestBlankMm()
{
    double largest = 0;
    // Starting from 0, an empty size list leaves only the margin as the limit.
    for (const QString &label : seal::sizeLabels())
        largest = std::max(largest, seal::sizeMm(label));
    return largest + kBlankMarginMm;
}

double checkedDiameter(const QString &text, const QString &designSize)
{
    const double d = readDiameter(text);
    const double largest = largestBlankMm();
    // The negated comparison refuses zero and negatives; for example, a largest seal of 21 mm
    // allows up to 27.
    if (!std::isfinite(d) || !(d > 0.0) || d > largest)
        throw VelistoError(QStringLiteral("印材直径 '%1' は使えません。デザインは%2です。"
                                          "0より大きく%3以下の数値(mm)を入力してください。")
                               .arg(text, designSize, diameterLocale().toString(largest, 'g', 15)));
    return d;
}

QString enlargedDiameterText(double d, int H)
{
    // At H = 60 or below, the divisor H - 60 would be zero or negative.
    if (H <= 60)
        throw VelistoError(QStringLiteral("デザインの画像（高さ %1）が小さすぎて彫刻できません。").arg(H));
    // For example, d = 10 and H = 200 give 10 x 160 / 140, written as "11.4285714285714" with 15
    // significant digits.
    const long double enlarged = static_cast<long double>(d) * (H - 40) / (H - 60);
    return diameterLocale().toString(static_cast<double>(enlarged), 'g', 15);
}

double readAngle(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    const auto [stop, ec] = std::from_chars(begin, end, value);
    // A stop before end refuses trailing characters such as "45x", and the empty check refuses "".
    if (bytes.isEmpty() || ec != std::errc() || stop != end)
        throw VelistoError(QStringLiteral("'%1' は浮動小数点数ではありません").arg(text));
    return value;
}

} // namespace velisto::engraving
