// The editor's view: zoom list, fit, wheel, zoom buttons, pinch and the
// preview toggle.
#include "editor/EditorCore.h"

#include "raster/Rounding.h"

#include <cstdlib>

namespace velisto {

void EditorCore::ComboBox1Change()
{
    const double next = ComboBox1.selectedValue();
    zoomAboutCentre(view, next, QPointF(Panel1Width / 2.0, Panel1Height / 2.0));
}

void EditorCore::setZoomIndex(int index)
{
    if (index == ComboBox1.index || index < 0 || index >= ComboBox1.count())
        return;
    ComboBox1.index = index;
    ComboBox1Change();
}

void EditorCore::fitView()
{
    if (Panel1Width > windowWidth)
        Panel1Width = windowWidth;
    // An empty view panel gives no factor: the zoom stays as it was.
    const auto s = fitFactor(windowWidth, Panel1Height, design.width(), design.height());
    if (!s)
        return;
    view.scale = *s;
    ComboBox1.setFitText(*s);
}

void EditorCore::FormResize()
{
    // The view panel takes the window's width both ways: only narrowing it
    // would leave the view at its old width after the window grew again.
    Panel1Width = windowWidth;
    Panel10Width = Panel1Width;
    fitView();
    hooks.repaintPaintBox();
}

void EditorCore::FormMouseWheel(int delta)
{
    setZoomIndex(wheelIndex(ComboBox1, delta));
    selectPenTool();
}

void EditorCore::Button74Click()
{
    setZoomIndex(zoomInIndex(ComboBox1));
    selectPenTool();
}

void EditorCore::Button73Click()
{
    setZoomIndex(zoomOutIndex(ComboBox1));
    selectPenTool();
}

void EditorCore::Panel1Gesture(int d, bool first)
{
    if (!isChecked(Radio::RadioButton1))
        return;
    if (const auto index = handleZoom(pinch, d, first))
        setZoomIndex(*index);
}

void EditorCore::trackpadPinchBegin()
{
    trackpad.scale = 1;
    trackpad.active = true;
    Panel1Gesture(roundInt(TrackpadPinchState::kSpan), true);
}

void EditorCore::trackpadPinch(double scaleDelta)
{
    if (!trackpad.active)
        trackpadPinchBegin();
    trackpad.scale += scaleDelta;
    Panel1Gesture(roundInt(TrackpadPinchState::kSpan * trackpad.scale), false);
}

void EditorCore::MenuItem14Click()
{
    if (design.previewmode == 1) {
        design.previewmode = 0;
    } else {
        design.previewmode = 1;
        setZoomIndex(0);
        view.py = 0;
        view.px = 0;
    }
    hooks.repaintPaintBox();
}

} // namespace velisto
