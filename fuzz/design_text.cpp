// The design text of an order over arbitrary bytes: the order form's
// `width` and `height` (the first two pairs of bytes, little-endian signed
// 16-bit) and its `txt` (the rest), read by the shop's designTextToImage,
// then the accepted raster taken back to text with the application's
// bmptostr.
//
// Invariant: no crash and no sanitizer report. A refusal carries a reason.
// An accepted text gives a raster of exactly width x height whose every pixel
// is one of the six colours of the design text's letters, and bmptostr of
// that raster gives back the text's rows letter for letter (line breaks
// aside).
#include "fuzz/FuzzSupport.h"

#include "raster/Preview.h"
#include "shop/DesignText.h"

#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

int side(const std::uint8_t *p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }

// The rows of an order's text as the user's design gave them: LF or CR LF
// between rows, at most one line break after the last.
QList<QByteArray> rowsOf(const QByteArray &txt, int height)
{
    QList<QByteArray> rows = txt.split('\n');
    if (rows.size() == height + 1 && rows.last().isEmpty())
        rows.removeLast();
    for (QByteArray &row : rows)
        if (row.endsWith('\r'))
            row.chop(1);
    return rows;
}

bool designTextColour(colour::Word w)
{
    for (colour::Word c : {colour::kInk, colour::kEmpty, colour::kInkFrame, colour::kFrame,
                           colour::kInkOutside, colour::kOutside})
        if (w == c)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static test::RecordingPlatform &platform = fuzz::setUp();
    (void)platform;
    static DesignState s = [] {
        DesignState d;
        d.create();
        return d;
    }();
    if (size < 4)
        return 0;
    const int width = side(data);
    const int height = side(data + 2);
    const QByteArray txt(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    const shopserver::DesignTextResult result = shopserver::designTextToImage(txt, width, height);
    if (!result.ok()) {
        fuzz::check(!result.error.isEmpty(), "a refused text carries a reason");
        return 0;
    }
    const QImage &image = result.image;
    fuzz::check(image.width() == width && image.height() == height, "the raster has the order's size");
    fuzz::check(fitsPlanes(image.size()), "the raster fits the planes");

    // The raster as the editor holds it: its planes read back from the colours.
    for (int y = 0; y < height; ++y) {
        const colour::Word *row = rowWords(image, y);
        for (int x = 0; x < width; ++x) {
            fuzz::check(designTextColour(row[x]), "a pixel of a design text colour");
            const colour::Decoded d = colour::decode(row[x]);
            s.BmpAry1(x, y) = d.ink ? 1 : 0;
            s.BmpAryWaku(x, y) = d.frame ? 1 : 0;
            s.BmpAryInzai(x, y) = d.inside ? 1 : 0;
        }
    }
    s.bmp3 = makeBitmap(width, height, colour::kTransparent);
    const QStringList lines = bmptostr(s);
    const QList<QByteArray> rows = rowsOf(txt, height);
    fuzz::check(lines.size() == rows.size(), "one line per row");
    for (int y = 0; y < height; ++y)
        fuzz::check(lines[y].toLatin1() == rows[y], "the text comes back letter for letter");
    return 0;
}
