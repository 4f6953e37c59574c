// The engraver window's preview and time estimate over arbitrary program
// text: the first byte picks the preview's side, display size, rotation and
// "左右反転"; the rest is the engraving program (UTF-8, one line per line
// feed) that the session's preview reads line by line and draws.
//
// Invariant: no crash and no sanitizer report (no pixel written outside the
// bitmap, no number turned into a pixel it does not fit). The preview either
// ends with an estimate that reads back as a number that is not negative
// where every move is within a million millimetres at a positive feed, or
// refuses a line with a message naming it. The bitmap keeps its side and
// format, and holds only the white ground and the stroke colours. Every line
// read alone gives a finite, non-negative time under the same bound.
#include "fuzz/FuzzSupport.h"

#include "link/EngraverSession.h"
#include "link/LineInterpreter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

bool strokeOrGround(const uchar *p)
{
    if (p[3] != 0xFF)
        return false;
    const QRgb c = qRgb(p[0], p[1], p[2]);
    for (QRgb ok : {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255)})
        if (c == ok)
            return true;
    return false;
}

bool modest(const link::MachinePosition &p)
{
    return std::abs(p.X) <= 1e6 && std::abs(p.Y) <= 1e6 && std::abs(p.Z) <= 1e6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static test::RecordingPlatform &platform = fuzz::setUp();
    (void)platform;
    if (size < 1)
        return 0;
    static const int sides[] = {1, 64, 201, 300};
    static const char *sizes[] = {"18", "0", "10.5", "0.001"};
    static const char *angles[] = {"0", "90", "-45", "1e9"};
    const int sel = data[0];
    const QStringList program =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split(QLatin1Char('\n'));

    link::EngraverSession s;
    s.hooks.program = [&] { return program; };
    s.FormResize(sides[sel & 3]);
    s.inzai_size = QString::fromLatin1(sizes[(sel >> 2) & 3]);
    s.kakudo = QString::fromLatin1(angles[(sel >> 4) & 3]);
    s.CheckBox1 = (sel >> 6) & 1;
    const QSize side = s.bmp1.size();

    bool refused = false;
    try {
        s.Button11Click();
    } catch (const VelistoError &e) {
        fuzz::check(!e.text().isEmpty(), "a refused line carries a message");
        refused = true;
    }
    fuzz::check(s.bmp1.size() == side && s.bmp1.format() == QImage::Format_RGBA8888, "the bitmap keeps its shape");
    for (int y = 0; y < s.bmp1.height(); ++y) {
        const uchar *row = s.bmp1.constScanLine(y);
        for (int x = 0; x < s.bmp1.width(); ++x)
            if (!strokeOrGround(row + 4 * x))
                fuzz::finding("a pixel of neither the ground nor a stroke colour");
    }

    // The lines one by one, as the stream reads them.
    link::MachinePosition pos;
    bool bounded = true;
    for (const QString &line : program) {
        link::LineReading r;
        try {
            r = link::readLine(line, pos, s.CheckBox1);
        } catch (const VelistoError &) {
            fuzz::check(refused, "the preview refuses the line the reading refuses");
            return 0;
        }
        if (modest(r.previous) && modest(r.current) && r.feed > 0 && std::isfinite(r.feed)) {
            fuzz::check(std::isfinite(r.seconds) && r.seconds >= 0, "a finite, non-negative segment time");
        } else {
            bounded = false;
        }
    }
    fuzz::check(!refused, "the preview refuses only a line the reading refuses");
    bool ok = false;
    const double total = QLocale().toDouble(s.Edit41, &ok);
    fuzz::check(ok || !bounded, "the estimate reads back as a number");
    if (bounded)
        fuzz::check(std::isfinite(total) && total >= 0, "a finite, non-negative estimate");
    fuzz::check(s.Label4().startsWith(QStringLiteral("彫刻時間：")), "the status line shows the time");
    return 0;
}
