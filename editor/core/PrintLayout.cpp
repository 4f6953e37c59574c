/*
 * Works out the printed impression's square in printer dots, picks a printer resolution near 600
 * dpi and draws the preview bmp5 into that square.
 */
#include "editor/core/PrintLayout.h"

#include "raster/Rounding.h"

#include <cstdlib>

namespace velisto::files {

PrintGeometry printGeometry(int rasterSide, int dpi)
{
    PrintGeometry g;
    // At 600 dpi with D = 250: 600 / 25.4 × 250 × 0.05 ≈ 295.3, which rounds to 295.
    g.side = roundInt(rasterSide * (dpi / 25.4) * 0.05);
    g.corner = roundInt(dpi / 25.4 * 20);
    return g;
}

int nearestResolution(const QList<int> &supported, int current, int wanted)
{
    if (supported.isEmpty())
        return current;
    int best = supported.front();
    for (int r : supported) {
        const int d = std::abs(r - wanted), bd = std::abs(best - wanted);
        // On a tie the larger resolution wins: from {300, 900}, with 600 wanted, this gives 900.
        if (d < bd || (d == bd && r > best))
            best = r;
    }
    return best;
}

void drawImpression(QPainter &painter, const QImage &bmp5, int dpi)
{
    const PrintGeometry g = printGeometry(bmp5.width(), dpi);
    // save and restore keep the opacity and smoothing from leaking into the caller's painter.
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The source is the square of bmp5's width at its top-left corner.
    painter.drawImage(g.target(), bmp5, QRect(0, 0, bmp5.width(), bmp5.width()));
    painter.restore();
}

} // namespace velisto::files
