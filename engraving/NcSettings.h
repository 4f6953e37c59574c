#pragma once
// What the NC settings panel's controls hold, as a plain value: the blank
// diameter as typed and the selected item text of every drop-down list.
#include <QString>
#include <QStringList>

namespace velisto::engraving {

struct NcSettings {
    QString diameterText = QStringLiteral("10");   // Edit3 "印材直径", as typed
    QString outlineDepth = QStringLiteral("0.25"); // ComboBox6
    QString mainDepth = QStringLiteral("0.65");    // ComboBox7
    QString outlineFeed = QStringLiteral("200");   // ComboBox8
    QString mainFeed = QStringLiteral("300");      // ComboBox9
    QString programFeed = QStringLiteral("500");   // ComboBox10: "F" line and return feed
    QString spindleSpeed = QStringLiteral("850");  // ComboBox11: "S" line
    bool roundTrip = false;                        // CheckBox2 "往復彫刻"
    QString angle = QStringLiteral("0");           // ComboBox12 "彫刻角度", degrees
    bool mirror = false;                           // CheckBox3 "左右反転"
};

// Item lists of the panel's drop-down lists and their default indices.
struct ItemList {
    QStringList items;
    int defaultIndex;
    QString defaultText() const { return items.at(defaultIndex); }
};
const ItemList &outlineDepthItems(); // ComboBox6
const ItemList &mainDepthItems();    // ComboBox7
const ItemList &outlineFeedItems();  // ComboBox8
const ItemList &mainFeedItems();     // ComboBox9
const ItemList &programFeedItems();  // ComboBox10
const ItemList &spindleItems();      // ComboBox11
const ItemList &angleItems();        // ComboBox12

// The blank diameter read from its text with the user's locale (no group
// separators). Throws VelistoError "'<text>' は浮動小数点数ではありません"
// when the text is not a number.
double readDiameter(const QString &text);

// The largest blank diameter the machine is driven with: the largest seal
// size of the size list, and this margin for a blank a little wider than
// the seal's face.
constexpr double kBlankMarginMm = 6.0;
double largestBlankMm();

// The driver's guard on the panel's only free text: throws VelistoError
// naming the field and the design's size (designSize, e.g. "15mm") unless the
// diameter is a finite number above 0 and no larger than largestBlankMm().
double checkedDiameter(const QString &text, const QString &designSize);

// The enlarged diameter of a design without a frame, d x (H - 40) / (H - 60),
// as the user's locale writes it with 15 significant digits.
QString enlargedDiameterText(double d, int H);

// The angle item read with '.' as decimal separator. Throws VelistoError on a
// malformed text.
double readAngle(const QString &text);

} // namespace velisto::engraving
