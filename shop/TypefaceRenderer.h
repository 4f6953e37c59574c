#pragma once
// The typeface service's renderer: lays out a family name and a given name
// inside a seal blank, as an engraver would, and paints the strokes green
// on black. Needs a QGuiApplication (fonts).
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace velisto::shopserver {

struct TypefaceOrder {
    bool square = false;   // "syotaiimagekaku2.php"
    int sizeValue = 210;   // 20 x the seal size in mm: the face without its margin
    QString familyName;    // "sei"
    QString givenName;     // "mei"; empty = the one-name layout
    QString direction;     // "tate", "migi", "hidari"
    QString typeface;      // "t", "i", "ko", "r", "ka", "g"
    bool namesAreUtf8 = true; // false when a name came as bytes that are no UTF-8
};

// The ten size values the service renders.
const QList<int> &typefaceSizeValues();
const QStringList &typefaceCodes();  // in the order of the application's list
const QStringList &directionCodes(); // in the order of the application's list
constexpr int kMaxNameLength = 4;   // characters per name

// The characters of a name as the seal shows them (spaces dropped); a
// character outside the basic plane counts as one.
QStringList nameCharacters(const QString &name);

// Checks an order; when it cannot be rendered, the reason in Japanese: what
// the service takes (the application shows it to the user).
std::optional<QString> typefaceOrderError(const TypefaceOrder &order);

// The font family that renders a typeface code here (the best installed
// candidate, else any Japanese family).
QString fontFamilyFor(const QString &typefaceCode);
// The candidates in order of preference.
QStringList fontCandidatesFor(const QString &typefaceCode);

// Renders a valid order: a square picture of side sizeValue + 40, opaque
// black, strokes pure green (0, 255, 0), every stroke inside the blank and
// clear of its frame ring (the same blank and ring the application draws).
QImage renderTypeface(const TypefaceOrder &order);

} // namespace velisto::shopserver
