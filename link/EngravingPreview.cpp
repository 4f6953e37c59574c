/*
 * Reads the typed display size and angle, and keeps the preview bitmap. Each line's colour marker
 * sets the stroke colour, and each cutting move becomes a segment scaled by size and angle. draw
 * replays a whole program through a fresh ProgramReader and sums its seconds. An estimate is
 * stored with a copy of its program and is handed back only for an equal program.
 */
#include "link/EngravingPreview.h"

#include "platform/Platform.h"

#include <QLocale>
#include <cmath>

namespace velisto::link {

namespace {

// A number the user typed: the user's locale, else '.' as separator; only
// a finite number.
std::optional<double> userNumber(const QString &text)
{
    // The user's locale is tried first, then the C locale, so "2.5" still reads as 2.5 where the
    // locale's separator is a comma.
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double field(const QString &text, const QString &name)
{
    const std::optional<double> v = userNumber(text);
    if (!v)
        throw VelistoError(QStringLiteral("%1 \"%2\" は数として読めません。数を入力してください。").arg(name, text));
    return *v;
}

} // namespace

PreviewScale readPreviewScale(const QString &sizeText, QString &angleText)
{
    PreviewScale scale;
    scale.sizeMm = field(sizeText, QStringLiteral("表示サイズｍｍ"));
    // A size of 0 would scale every point by nothing, so it is read as the default 10 mm.
    if (scale.sizeMm == 0)
        scale.sizeMm = 10;
    // The angle text is passed by reference, so the caller's own field is set to "0" as well.
    if (angleText.isEmpty())
        angleText = QStringLiteral("0");
    scale.angle = field(angleText, QStringLiteral("彫刻角度"));
    return scale;
}

void EngravingPreview::resize(int side)
{
    // A side below 1 is raised to 1, so the bitmap is never empty.
    bmp1 = QImage(std::max(side, 1), std::max(side, 1), QImage::Format_RGBA8888);
    bmp1.fill(QColor(0, 0, 0));
}

void EngravingPreview::clear(QRgb colour)
{
    // A bitmap never sized is first made 1×1, so the fill has a target.
    if (bmp1.isNull())
        resize(1);
    bmp1.fill(QColor::fromRgba(colour));
}

void EngravingPreview::follow(const QString &line, const LineReading &r, const PreviewScale &scale)
{
    // The marker is taken even from a line that does not cut, so the colour holds for the later
    // cutting lines.
    if (const auto c = colourMarker(line))
        strokeColour = *c;
    if (!r.cuts())
        return;
    // Both ends are scaled by the height, which matches the width of the square bitmap made by
    // resize.
    const int h = bmp1.height();
    drawSegment(bmp1, previewPixel(r.previous.X, r.previous.Y, h, scale.sizeMm, scale.angle),
                previewPixel(r.current.X, r.current.Y, h, scale.sizeMm, scale.angle), strokeColour);
}

double EngravingPreview::draw(const LineText &program, bool negateX, const PreviewScale &scale, int &read)
{
    ProgramReader reader(negateX);
    double total = 0;
    read = 0;
    for (qsizetype i = 0; i < program.size(); ++i) {
        const QString line = program.at(i);
        const LineReading r = reader.read(line).reading;
        total += r.seconds;
        follow(line, r, scale);
        ++read;
    }
    return total;
}

std::optional<double> EngravingPreview::estimateFor(const LineText &program) const
{
    // Any difference from the previewed program, such as an edited line, gives no estimate.
    if (!estimate_ || !(program == estimatedProgram_))
        return std::nullopt;
    return estimate_;
}

} // namespace velisto::link
