#include "shop/TypefaceRenderer.h"

#include "raster/DesignState.h"
#include "raster/FrameRings.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <QPen>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace velisto::shopserver {

namespace {

constexpr int kMargin = 20;       // margin around the face, as in the raster
constexpr int kRing = 10;         // frame ring width
constexpr double kClearance = 4;  // free band between the strokes and the ring
constexpr double kMaxAspect = 1.6; // a character is stretched at most this much
constexpr double kGlyphPixels = 256;

// The block of lines in "line space": `cross` runs across the lines (from
// the first line to the last), `along` runs along each line.
struct LineBox {
    double cross0, cross1; // the line's extent across
    double along0, along1; // the extent along the line
};

struct Cell {
    QRectF rect;
    QString text;
};

// Chooses the half width t of the block of n lines inside a circle of
// radius r, each line reaching along the chord at the block's outer edges.
double blockHalfWidth(double r, int lines, int longest)
{
    double bestT = r / std::sqrt(2.0);
    double bestArea = -1;
    double closestT = bestT, closestMiss = 1e9;
    for (int i = 0; i <= 400; ++i) {
        const double t = r * (0.2 + 0.78 * i / 400.0);
        const double len = 2.0 * std::sqrt(r * r - t * t);
        const double aspect = (2.0 * t / lines) / (len / longest);
        const double miss = std::abs(std::log(aspect));
        if (miss < closestMiss) {
            closestMiss = miss;
            closestT = t;
        }
        if (aspect > kMaxAspect || aspect < 1.0 / kMaxAspect)
            continue;
        const double area = 2.0 * t * len;
        if (area > bestArea) {
            bestArea = area;
            bestT = t;
        }
    }
    return bestArea < 0 ? closestT : bestT;
}

// The glyph's outline scaled into the cell: the outline's box (at least
// 3/4 of an em square around its centre, so small kana and single strokes
// keep their weight) fills the cell.
QPainterPath glyphInCell(const QFont &font, const Cell &cell)
{
    QPainterPath path;
    path.addText(0, 0, font, cell.text);
    QRectF box = path.boundingRect();
    if (box.isEmpty())
        return {};
    const double least = 0.75 * kGlyphPixels;
    QRectF ref(box.center().x() - least / 2, box.center().y() - least / 2, least, least);
    ref = ref.united(box);

    const double gap = std::max(1.0, 0.05 * std::min(cell.rect.width(), cell.rect.height()));
    const QRectF target = cell.rect.adjusted(gap, gap, -gap, -gap);
    QTransform t;
    t.translate(target.left(), target.top());
    t.scale(target.width() / ref.width(), target.height() / ref.height());
    t.translate(-ref.left(), -ref.top());
    return t.map(path);
}

QList<Cell> layOut(const TypefaceOrder &order, const QList<QStringList> &lines)
{
    const int D = order.sizeValue + 2 * kMargin;
    const double centre = D / 2.0;
    const int n = int(lines.size());
    int longest = 1;
    for (const QStringList &l : lines)
        longest = std::max(longest, int(l.size()));

    // The block's extents, the same on both axes about the centre.
    double halfCross, halfAlong;
    if (order.square) {
        halfCross = halfAlong = order.sizeValue / 2.0 - kRing - kClearance;
    } else {
        const double r = order.sizeValue / 2.0 - kRing - kClearance;
        halfCross = blockHalfWidth(r, n, longest);
        halfAlong = std::sqrt(r * r - halfCross * halfCross);
    }

    const QString dir = order.direction.isEmpty() ? QStringLiteral("tate") : order.direction;
    const bool vertical = dir == QLatin1String("tate");
    const bool rightToLeft = dir == QLatin1String("migi");

    QList<Cell> cells;
    const double lineWidth = 2.0 * halfCross / n;
    for (int li = 0; li < n; ++li) {
        const QStringList &chars = lines[li];
        const int m = int(chars.size());
        // Cross position of line li: vertical lines run from the right.
        double c0 = centre - halfCross + li * lineWidth;
        if (vertical)
            c0 = centre + halfCross - (li + 1) * lineWidth;
        const double slot = 2.0 * halfAlong / m;
        const double along = std::min(slot, kMaxAspect * lineWidth);
        const double cross = std::min(lineWidth, kMaxAspect * along);
        const double crossOffset = (lineWidth - cross) / 2.0;
        for (int k = 0; k < m; ++k) {
            // Along position of character k: downwards, to the right, or to the left.
            double a0 = centre - halfAlong + k * slot + (slot - along) / 2.0;
            if (rightToLeft)
                a0 = centre + halfAlong - (k + 1) * slot + (slot - along) / 2.0;
            QRectF r = vertical ? QRectF(c0 + crossOffset, a0, cross, along)
                                : QRectF(a0, c0 + crossOffset, along, cross);
            cells.append({r, chars[k]});
        }
    }
    return cells;
}

// The lines of a seal: the family name and the given name, or the one name
// alone; a one-name seal of four characters goes on two lines of two.
QList<QStringList> sealLines(const TypefaceOrder &order)
{
    const QStringList family = nameCharacters(order.familyName);
    const QStringList given = nameCharacters(order.givenName);
    if (!given.isEmpty())
        return {family, given};
    if (family.size() == 4)
        return {family.mid(0, 2), family.mid(2, 2)};
    return {family};
}

// Extra stroke weight per typeface, as a share of the character's size: the
// heavy inso face gets the most; the clerical face keeps the contrast of its
// mincho strokes.
double strokeWeightFor(const QString &code)
{
    if (code == QLatin1String("i"))
        return 0.045;
    if (code == QLatin1String("r"))
        return 0.008;
    if (code == QLatin1String("ko"))
        return 0.02;
    return 0.015;
}

// Where strokes may lie in a picture of side D: inside the blank the
// application lays over it and off its frame ring (maruwaku or kakuwaku with
// S, S, 0.5), one byte a pixel. The same for every picture of a size.
class StrokeArea {
public:
    StrokeArea(bool square, int sizeValue) : side_(sizeValue + 2 * kMargin), cells_(std::size_t(side_) * side_)
    {
        DesignState blank;
        blank.bmp1 = QImage(side_, side_, QImage::Format_RGBA8888);
        const double mm = sizeValue / 20.0;
        if (square)
            kakuwaku(blank, mm, mm, 0.5);
        else
            maruwaku(blank, mm, mm, 0.5);
        for (int y = 0; y < side_; ++y)
            for (int x = 0; x < side_; ++x)
                cells_[std::size_t(y) * side_ + x] =
                    blank.BmpAryInzai.get(x, y) == 1 && blank.BmpAryWaku.get(x, y) == 0;
    }
    const std::uint8_t *row(int y) const { return cells_.data() + std::size_t(y) * side_; }

private:
    int side_;
    std::vector<std::uint8_t> cells_;
};

// The stroke area of a size: made once for each size the service renders,
// at its first use.
std::shared_ptr<const StrokeArea> strokeArea(bool square, int sizeValue)
{
    if (!typefaceSizeValues().contains(sizeValue))
        return std::make_shared<const StrokeArea>(square, sizeValue);
    static std::mutex lock;
    static std::map<std::pair<bool, int>, std::shared_ptr<const StrokeArea>> areas;
    const std::lock_guard<std::mutex> guard(lock);
    auto &area = areas[{square, sizeValue}];
    if (!area)
        area = std::make_shared<const StrokeArea>(square, sizeValue);
    return area;
}

} // namespace

const QList<int> &typefaceSizeValues()
{
    static const QList<int> values{180, 200, 210, 240, 270, 300, 330, 360, 420, 480};
    return values;
}

const QStringList &typefaceCodes()
{
    static const QStringList codes{QStringLiteral("t"),  QStringLiteral("i"),
                                   QStringLiteral("ko"), QStringLiteral("r"),
                                   QStringLiteral("ka"), QStringLiteral("g")};
    return codes;
}

const QStringList &directionCodes()
{
    static const QStringList codes{QStringLiteral("tate"), QStringLiteral("migi"),
                                   QStringLiteral("hidari")};
    return codes;
}

QStringList nameCharacters(const QString &name)
{
    QStringList chars;
    for (const char32_t cp : name.toUcs4()) {
        if (QChar::isSpace(cp) || QChar::category(cp) == QChar::Other_Control)
            continue;
        chars.append(QString::fromUcs4(&cp, 1));
    }
    return chars;
}

std::optional<QString> typefaceOrderError(const TypefaceOrder &order)
{
    if (!order.namesAreUtf8)
        return QStringLiteral("姓と名は UTF-8 の文字で送ってください。");
    const qsizetype family = nameCharacters(order.familyName).size();
    if (family == 0)
        return QStringLiteral("姓を入力してください（1〜%1文字）。").arg(kMaxNameLength);
    if (family > kMaxNameLength)
        return QStringLiteral("姓は%1文字までです（空白を除く）。").arg(kMaxNameLength);
    if (nameCharacters(order.givenName).size() > kMaxNameLength)
        return QStringLiteral("名は%1文字までです（空白を除く）。").arg(kMaxNameLength);
    if (!order.direction.isEmpty() && !directionCodes().contains(order.direction))
        return QStringLiteral("字の向き（muki）は %1 のいずれかです。").arg(directionCodes().join(QStringLiteral("、")));
    if (!order.typeface.isEmpty() && !typefaceCodes().contains(order.typeface))
        return QStringLiteral("書体（syotai）は %1 のいずれかです。").arg(typefaceCodes().join(QStringLiteral("、")));
    if (!typefaceSizeValues().contains(order.sizeValue)) {
        QStringList sizes;
        for (const int v : typefaceSizeValues())
            sizes.append(QString::number(v));
        return QStringLiteral("サイズ（size）は %1 のいずれかです。").arg(sizes.join(QStringLiteral("、")));
    }
    return std::nullopt;
}

QStringList fontCandidatesFor(const QString &code)
{
    const QString c = code.isEmpty() ? QStringLiteral("t") : code;
    if (c == QLatin1String("t")) // seal script: even strokes
        return {QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic")};
    if (c == QLatin1String("i")) // inso: heavy strokes filling the face
        return {QStringLiteral("IPAexGothic"), QStringLiteral("IPAGothic")};
    if (c == QLatin1String("ko")) // koin: blunt, heavy brush
        return {QStringLiteral("AoyagiKouzanFontT"), QStringLiteral("KouzanBrushFont")};
    if (c == QLatin1String("r")) // clerical script
        return {QStringLiteral("HanaMinA"), QStringLiteral("IPAMincho"), QStringLiteral("IPAexMincho")};
    if (c == QLatin1String("ka")) // regular brush script
        return {QStringLiteral("KouzanBrushFont"), QStringLiteral("AoyagiKouzanFontT")};
    if (c == QLatin1String("g")) // running brush script
        return {QStringLiteral("KouzanBrushFontGyousyo"), QStringLiteral("AoyagiSosekiFont2")};
    return {};
}

QString fontFamilyFor(const QString &code)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &candidate : fontCandidatesFor(code))
        if (installed.contains(candidate))
            return candidate;
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    if (!japanese.isEmpty())
        return japanese.first();
    return QFont().defaultFamily();
}

const QList<QRgb> &typefacePictureColours()
{
    static const QList<QRgb> colours{qRgb(0, 0, 0), qRgb(0, 255, 0)};
    return colours;
}

QImage renderTypeface(const TypefaceOrder &order)
{
    const int D = order.sizeValue + 2 * kMargin;

    QFont font(fontFamilyFor(order.typeface));
    font.setPixelSize(int(kGlyphPixels));
    font.setHintingPreference(QFont::PreferNoHinting);

    // Strokes as coverage, antialiased.
    QImage coverage(D, D, QImage::Format_Grayscale8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        for (const Cell &cell : layOut(order, sealLines(order))) {
            // Engraved strokes are bolder than printed type: the outline is
            // widened by a pen in proportion to the character's size.
            const double weight = strokeWeightFor(order.typeface)
                * std::min(cell.rect.width(), cell.rect.height());
            if (weight > 0)
                p.setPen(QPen(Qt::white, weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            else
                p.setPen(Qt::NoPen);
            p.drawPath(glyphInCell(font, cell));
        }
    }

    // A stroke is what the coverage holds above half, inside the blank and
    // off the ring; one bit a pixel.
    const std::shared_ptr<const StrokeArea> area = strokeArea(order.square, order.sizeValue);
    QImage out(D, D, QImage::Format_Mono);
    out.setColorTable(typefacePictureColours());
    for (int y = 0; y < D; ++y) {
        const std::uint8_t *src = coverage.constScanLine(y);
        const std::uint8_t *free = area->row(y);
        std::uint8_t *dst = out.scanLine(y);
        std::fill_n(dst, out.bytesPerLine(), std::uint8_t(0));
        for (int x = 0; x < D; ++x)
            if (src[x] > 128 && free[x])
                dst[x >> 3] |= std::uint8_t(0x80u >> (x & 7));
    }
    return out;
}

QByteArray typefacePng(const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kPngQuality);
    if (!writer.write(picture))
        return {};
    return png;
}

} // namespace velisto::shopserver
