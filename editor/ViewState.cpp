/*
 * Holds the zoom-list index rules, the fit factor, zooming about a point, the pan step and the
 * pinch accumulator as functions over plain values. Entry texts are written and read with the
 * default QLocale, so the fit text in entry 0 reads back as the same number.
 */
#include "editor/ViewState.h"

#include "raster/Pinch.h"
#include "raster/Rounding.h"

#include <QLocale>
#include <algorithm>

namespace velisto {

double ZoomList::value(int i) const
{
    if (i < 0 || i >= count())
        return 0;
    bool ok = false;
    // In a locale with a decimal comma, "1,5" reads as 1.5, matching what zoomText writes.
    const double v = QLocale().toDouble(items[i], &ok);
    return ok ? v : 0;
}

QString zoomText(double factor) { return QLocale().toString(factor, 'g', 15); }

void ZoomList::setFitText(double factor) { items[0] = zoomText(factor); }

int wheelIndex(const ZoomList &list, int delta)
{
    if (delta > 0 && list.index < list.lastIndex())
        return list.index + 1;
    if (delta < 0 && list.index > 0)
        return list.index - 1;
    return list.index;
}

int zoomInIndex(const ZoomList &list)
{
    // From entry 0, zoom-in jumps to index Round(fit factor). A fit of 2.6 gives index 3, whose
    // text is "4"; a fit below 0.5 rounds to 0 and stays on entry 0.
    if (list.index == 0)
        return std::clamp(roundInt(list.value(0)), 0, list.lastIndex());
    if (list.index < list.lastIndex())
        return list.index + 1;
    return list.index;
}

int zoomOutIndex(const ZoomList &list)
{
    int i = list.index;
    if (i > 0)
        --i;
    // With a fit of 3.5 at index 3, one step down reaches "3", which is below the fit, so the
    // index returns to 0.
    if (list.value(i) < list.value(0))
        i = 0;
    return i;
}

std::optional<double> fitFactor(int windowWidth, int panel1Height, int rasterWidth, int rasterHeight)
{
    double s = 0;
    if (windowWidth > panel1Height) {
        if (rasterHeight <= 0)
            return std::nullopt;
        s = double(panel1Height) / rasterHeight;
    } else {
        if (rasterWidth <= 0)
            return std::nullopt;
        s = double(windowWidth) / rasterWidth;
    }
    // This also rejects negative sizes and a NaN result.
    if (!(s > 0))
        return std::nullopt;
    return s;
}

QPointF ViewState::toPaintBox(QPointF view) const
{
    if (!(scale > 0))
        return view;
    return {(view.x() - px) / scale, (view.y() - py) / scale};
}

void zoomAboutCentre(ViewState &v, double newScale, QPointF centre)
{
    const double old = v.scale;
    if (!(newScale > 0))
        return;
    v.scale = newScale;
    // With no positive old scale, only the scale is set; px and py stay as they were, and no
    // division by the old scale takes place.
    if (!(old > 0))
        return;
    // Example: px 0, centre 100, scale 1 to 2 gives px −100. The point under the centre stays at
    // paint box 100 both before and after.
    v.px = (v.px - centre.x()) * newScale / old + centre.x();
    v.py = (v.py - centre.y()) * newScale / old + centre.y();
}

void panStep(ViewState &v, int x1, int y1, int preX, int preY)
{
    // The position is rounded to whole units on every step.
    v.px = roundInt(v.px + v.scale * (x1 - preX));
    v.py = roundInt(v.py + v.scale * (y1 - preY));
}

std::optional<int> handleZoom(PinchState &p, int d, bool first)
{
    // Every event adds pinchChange's result, the first one included, but only later events yield
    // an index.
    p.FLastDistance0 += pinchChange(p.FLastDistance, d, first);
    if (first)
        return std::nullopt;
    // The clamp keeps the index between 0 and 9: 50 gives 0, 300 gives 5 and 500 gives 9.
    p.FLastDistance0 = std::clamp(p.FLastDistance0, 50.0, 500.0);
    return roundInt(p.FLastDistance0 / 50) - 1;
}

} // namespace velisto
