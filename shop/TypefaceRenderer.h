#pragma once
// The typeface service's renderer: lays out a family name and a given name
// inside a seal blank, as an engraver would, and paints the strokes green
// on black. Needs a QGuiApplication (fonts).
#include <QByteArray>
#include <QImage>
#include <QList>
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

// The picture's two colours: index 0 black (no stroke), index 1 pure green
// (0, 255, 0), which the application reads as ink (green above 128).
const QList<QRgb> &typefacePictureColours();

// Renders a valid order: a square picture of side sizeValue + 40, one bit a
// pixel (Format_Mono with typefacePictureColours()), strokes green on black,
// every stroke inside the blank and clear of its frame ring (the same blank
// and ring the application draws).
QImage renderTypeface(const TypefaceOrder &order);

// The PNG the service sends: a 1-bit palette image of the picture's two
// colours, deflated at zlib level 1, for speed. Qt's PNG writer takes the
// level from the quality as (100 - quality) * 9 / 91: 80 gives level 1.
// Empty when it cannot be written.
inline constexpr int kPngQuality = 80;
QByteArray typefacePng(const QImage &picture);

} // namespace velisto::shopserver
