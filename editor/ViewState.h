#pragma once
// The editor's view: zoom list, fit factor, zoom about the centre, pan step
// and the pinch rules, as plain values and pure functions.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

namespace velisto {

// The zoom list: entries "1" to "10"; entry 0 holds the fit factor, written
// and read in the user's locale.
struct ZoomList {
    QStringList items = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    int index = 0;

    int count() const { return int(items.size()); }
    int lastIndex() const { return count() - 1; }
    // The value of entry i (0 when it does not read as a number).
    double value(int i) const;
    double selectedValue() const { return value(index); }
    void setFitText(double factor);
};

// The text a factor is written with in entry 0.
QString zoomText(double factor);

// Index rules of the wheel and the zoom buttons.
int wheelIndex(const ZoomList &list, int delta);
// "拡大": from entry 0 to Round(fit factor), clamped to the list's last entry.
int zoomInIndex(const ZoomList &list);
// "縮小": one entry down, and back to entry 0 below the fit factor.
int zoomOutIndex(const ZoomList &list);

// The fit factor for a window width, a view panel height and a raster: by
// height when the window is wider than the panel is high, otherwise by width.
// Nothing when it would not be a positive factor (an empty view panel or raster).
std::optional<double> fitFactor(int windowWidth, int panel1Height, int rasterWidth, int rasterHeight);

// The paint box's scale (the zoom factor, X = Y) and position.
struct ViewState {
    double scale = 1;
    double px = 0;
    double py = 0;

    // Paint box units of a point in the view panel's units.
    QPointF toPaintBox(QPointF view) const;
};

// Zoom to `newScale` keeping the point under `centre` in place.
void zoomAboutCentre(ViewState &v, double newScale, QPointF centre);

// One pan step: the pixel grabbed at (preX, preY) moves under (x1, y1).
void panStep(ViewState &v, int x1, int y1, int preX, int preY);

// Pinch accumulator.
struct PinchState {
    int FLastDistance = 0;
    double FLastDistance0 = 50;
};

// A trackpad pinch reports changes of scale, not a distance: it counts as
// two fingers kSpan units apart at its start, the distance scaled with it.
struct TrackpadPinchState {
    static constexpr double kSpan = 100;
    double scale = 1;
    bool active = false;
};

// One zoom-gesture event with finger distance d: the new zoom list index, or
// nothing for the first event of a gesture.
std::optional<int> handleZoom(PinchState &p, int d, bool first);

} // namespace velisto
