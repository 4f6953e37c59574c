/*
 * Converts between an order's design text and its RGBA8888 raster. Each letter maps to one colour
 * word, and each word maps back to a letter through its ink, inside and frame tests. Input that
 * does not fit is refused with a reason that names the row, counting rows from 1.
 */
#include "shop/DesignText.h"

#include "raster/ColourCode.h"
#include "net/ShopProtocol.h"

#include <QList>

namespace velisto::shopserver {

namespace {

// Stores the word for one alphabet letter in `word` and returns false for any other byte, which
// leaves `word` unchanged.
bool letterWord(char letter, colour::Word &word)
{
    using namespace velisto::shop;
    switch (letter) {
    case kTextInk: word = colour::kInk; return true;
    case kTextEmpty: word = colour::kEmpty; return true;
    case kTextInkFrame: word = colour::kInkFrame; return true;
    case kTextFrame: word = colour::kFrame; return true;
    case kTextInkOutside: word = colour::kInkOutside; return true;
    case kTextOutside: word = colour::kOutside; return true;
    default: return false;
    }
}

char wordLetter(colour::Word w)
{
    using namespace velisto::shop;
    const bool ink = colour::isInk(w);
    // Outside is tested before frame, so a word that is outside the blank always becomes "l" or
    // "b", whatever its frame bit says.
    if (!colour::isInside(w))
        return ink ? kTextInkOutside : kTextOutside;
    if (colour::isFrame(w))
        return ink ? kTextInkFrame : kTextFrame;
    return ink ? kTextInk : kTextEmpty;
}

DesignTextResult refuse(const QString &why) { return {QImage(), why}; }

} // namespace

DesignTextResult designTextToImage(const QByteArray &txt, int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxDesignSide || height > kMaxDesignSide)
        return refuse(QStringLiteral("width and height must lie between 1 and %1")
                          .arg(kMaxDesignSide));

    QList<QByteArray> rows = txt.split('\n');
    // For example, "gk\nkg\n" with a height of 2 splits into three rows, the last one empty. That
    // empty row is dropped, but a second trailing break is still refused.
    if (rows.size() == height + 1 && rows.last().isEmpty())
        rows.removeLast(); // one line break after the last row
    if (rows.size() != height)
        return refuse(QStringLiteral("txt has %1 rows, height is %2").arg(rows.size()).arg(height));

    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        QByteArray row = rows[y];
        // A CR LF row loses its CR here, before its width is checked.
        if (row.endsWith('\r'))
            row.chop(1);
        if (row.size() != width)
            return refuse(QStringLiteral("row %1 of txt has %2 letters, width is %3")
                              .arg(y + 1)
                              .arg(row.size())
                              .arg(width));
        // Each letter's word is written straight into the image's row, one word per pixel.
        auto *line = reinterpret_cast<colour::Word *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (!letterWord(row[x], line[x]))
                return refuse(QStringLiteral("row %1 of txt holds a letter outside \"%2\"")
                                  .arg(y + 1)
                                  .arg(QLatin1String(velisto::shop::kTextAlphabet)));
        }
    }
    return {image, QString()};
}

QByteArray imageToDesignText(const QImage &picture, const QByteArray &eol)
{
    // Any input format is converted first, so every row can be read as colour words.
    const QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
    QByteArray text;
    // Reserves the height times the width plus the eol length, which is one eol more than the
    // finished text holds.
    text.reserve(qsizetype(image.height()) * (image.width() + eol.size()));
    for (int y = 0; y < image.height(); ++y) {
        if (y > 0)
            text += eol;
        const auto *line = reinterpret_cast<const colour::Word *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            text += wordLetter(line[x]);
    }
    return text;
}

} // namespace velisto::shopserver
