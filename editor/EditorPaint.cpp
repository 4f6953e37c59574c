// The editor's paint box: tool group, pointer handlers, painting and undo.
#include "editor/EditorCore.h"

#include "raster/Bitmap.h"
#include "raster/Fill.h"
#include "raster/Normalisers.h"

#include <cstdlib>

namespace velisto {

namespace {
// Pen and line strokes write kInkArgb into bmp1. Erasing writes opaque kEmptyArgb, not
// transparency. kGuideArgb draws the line tool's guides on the overlay.
constexpr unsigned int kInkArgb = 0xFF00FF00u;
constexpr unsigned int kEmptyArgb = 0xFF000000u;
constexpr unsigned int kGuideArgb = 0xFFFFFFFFu;
} // namespace

const char *radioName(Radio r)
{
    // The names follow the Radio enum's order, so int(r) indexes the table directly and must stay
    // below kRadioCount.
    static const char *names[kRadioCount] = {
        "RadioButton1",  "RadioButton2",  "RadioButton3",  "RadioButton7",  "RadioButton9",  "RadioButton10",
        "RadioButton19", "RadioButton13", "RadioButton14", "RadioButton5",  "RadioButton6",  "RadioButton12",
        "RadioButton15", "RadioButton17", "RadioButton11", "RadioButton18", "RadioButton16"};
    return names[int(r)];
}

// ---- tool group ----

void EditorCore::checkRadio(Radio r)
{
    // When the host supplies a checkRadio hook, it takes the whole check, and no local bookkeeping
    // runs here.
    if (hooks.checkRadio) {
        hooks.checkRadio(r);
        return;
    }
    // Re-checking the checked tool does nothing, so its reset does not run again.
    if (checkedRadio == r)
        return;
    // The old tool is notified as unchecked before the new one, so checkedRadio ends as r.
    if (checkedRadio)
        radioChanged(*checkedRadio, false);
    radioChanged(r, true);
}

void EditorCore::radioChanged(Radio r, bool checked)
{
    if (checked)
        checkedRadio = r;
    else if (checkedRadio == r)
        checkedRadio.reset();

    switch (r) {
    case Radio::RadioButton2: // pen
        resetOverlay();
        break;
    case Radio::RadioButton7: // line
        // A value of -1 means no stored point. Callers test preX > 0, so a point in column 0 also
        // counts as none.
        preX = preY = -1;
        x00 = y00 = -1;
        resetOverlay();
        break;
    case Radio::RadioButton9: // polygon selection
        preX = preY = -1;
        x00 = y00 = -1;
        CheckBox1 = false;
        carriedZoom.reset(); // an outline left open lifts nothing
        break;
    case Radio::RadioButton10: // rectangle selection
        preX = preY = -1;
        x00 = y00 = -1;
        carriedZoom.reset();
        break;
    case Radio::RadioButton13: // corner tools
    case Radio::RadioButton14:
        preX = preY = -1;
        break;
    // Bend anchors: selecting one names it; deselecting changes nothing.
    case Radio::RadioButton17:
    case Radio::RadioButton18:
    case Radio::RadioButton15:
    case Radio::RadioButton16:
    case Radio::RadioButton11:
        if (checked) {
            static const char *const anchors[] = {"top", "buttom", "left", "right", "center"};
            // For example, RadioButton16 gives 3 ("right"), and RadioButton11 falls through to 4
            // ("center").
            const int i = r == Radio::RadioButton17 ? 0
                : r == Radio::RadioButton18       ? 1
                : r == Radio::RadioButton15       ? 2
                : r == Radio::RadioButton16       ? 3
                                                  : 4;
            design.transform.wanpos = QString::fromLatin1(anchors[i]);
        }
        break;
    default:
        break;
    }
}

// Wipes the existing overlay in place. resetOverlay instead builds a new one at the design's
// current size.
void EditorCore::clearOverlay() { fillBitmap(design.bmp3, colour::kTransparent); }

void EditorCore::resetOverlay()
{
    design.bmp3 = makeBitmap(design.width(), design.height(), colour::kTransparent);
}

// ---- pointer ----

bool EditorCore::insidePaintBox(QPointF p) const
{
    // The larger of the paint box and the design is used, so a small design still takes clicks
    // over the whole box.
    const double w = std::max(kPaintBoxWidth, design.width());
    const double h = std::max(kPaintBoxHeight, design.height());
    return p.x() >= 0 && p.y() >= 0 && p.x() < w && p.y() < h;
}

void EditorCore::PaintBox1MouseDown(const ShiftState &st, QPointF position)
{
    const QPoint p = pointerPixel(position);
    x1 = p.x();
    y1 = p.y();
    // A middle press, or a press with the hand tool, stores the pan anchor. It needs x1 > 0
    // because preX > 0 is the stored-point test.
    if (st.middle && x1 > 0) {
        preX = x1;
        preY = y1;
    }
    if (isChecked(Radio::RadioButton1) && x1 > 0) {
        preX = x1;
        preY = y1;
    }
    // With the pen, a shift press keeps an anchor for the shift-drag pan in PaintBox1MouseMove. A
    // plain press clears both points so the stroke starts fresh.
    if (isChecked(Radio::RadioButton2)) {
        if (st.shift) {
            if (x1 > 0) {
                preX = x1;
                preY = y1;
            }
        } else {
            preX = preY = -1;
            x00 = y00 = -1;
        }
    }
}

void EditorCore::panStep() { velisto::panStep(view, x1, y1, preX, preY); }

void EditorCore::PaintBox1MouseMove(const ShiftState &st, QPointF position)
{
    const QPoint p = pointerPixel(position);
    x1 = p.x();
    y1 = p.y();

    // Left draws, but ctrl or CheckBox1 turn it into erasing and the hand tool turns it into
    // panning. Right erases. Middle only pans. For example, ctrl-left with the hand tool ends with
    // erase and pan set and draw cleared.
    bool draw = false, erase = false, pan = false;
    if (st.left) {
        draw = true;
        if (st.ctrl || CheckBox1) {
            erase = true;
            draw = false;
        }
        if (isChecked(Radio::RadioButton1)) {
            pan = true;
            draw = false;
        }
    }
    if (st.right)
        erase = true;
    if (st.middle) {
        pan = true;
        draw = false;
        erase = false;
    }

    bool penMode = false;
    // A pan with shift becomes a pen stroke and a pan with ctrl becomes a pen erase. The pen tool
    // always paints, except that a shift-left drag pans.
    if (pan) {
        if (st.shift) {
            penMode = true;
            pan = false;
            draw = true;
        }
        if (st.ctrl) {
            penMode = true;
            pan = false;
            erase = true;
        }
    }
    if (isChecked(Radio::RadioButton2)) {
        penMode = true;
        if (draw && st.shift) {
            penMode = false;
            pan = true;
            draw = false;
        }
    }

    if (pan && preX > 0)
        panStep();

    if (penMode) {
        const QPoint stored(preX, preY);
        // The first move after a reset draws nothing because preX is -1. It only stores the point,
        // so strokes begin on the second move.
        if (draw && preX > 0) {
            drawSegment(design.bmp1, penSegment(stored, p, penWidth()), kInkArgb);
            hooks.repaintPaintBox();
        }
        if (erase && preX > 0) {
            drawSegment(design.bmp1, penSegment(stored, p, penWidth()), kEmptyArgb);
            hooks.repaintPaintBox();
        }
        // In pen mode the current pixel always becomes the start of the next segment.
        preX = x1;
        preY = y1;
    }

    if (isChecked(Radio::RadioButton5) && draw) {
        if (preX > 0) {
            // The move tool shifts the offset by the pointer's step. For example, moving from
            // (100,50) to (103,48) adds 3 to offx and -2 to offy.
            design.transform.offx += x1 - preX;
            design.transform.offy += y1 - preY;
        }
        preX = x1;
        preY = y1;
    }
}

void EditorCore::PaintBox1MouseUp(const ShiftState &st, QPointF position)
{
    const QPoint p = pointerPixel(position);
    x1 = p.x();
    y1 = p.y();

    // A release within 10 pixels of the first point on both axes also counts. For example, with
    // x00=40 and y00=40, a release at (45,49) does. The line tool then erases and the polygon
    // outline closes.
    const bool alternate = st.ctrl || CheckBox1 || st.right
        || (x00 > 0 && std::abs(x00 - x1) < 10 && std::abs(y00 - y1) < 10);

    // Later tests win: a fill (RadioButton3 or alt) overrides both pen and drag.
    enum class Mode { None, Drag, Pen, Nuri } mode = Mode::None;
    if (isChecked(Radio::RadioButton1)) {
        mode = Mode::Drag;
        if (st.shift || st.ctrl)
            mode = Mode::Pen;
    }
    if (isChecked(Radio::RadioButton2))
        mode = Mode::Pen;
    if (isChecked(Radio::RadioButton3) || st.alt)
        mode = Mode::Nuri;

    if (mode == Mode::Drag && preX > 0)
        panStep();
    if (mode == Mode::Pen)
        penEnd();
    if (mode == Mode::Nuri) {
        // A fill release is nothing else, also when the click was outside
        // the raster and no fill ran (a fill leaves the pen tool checked).
        fill();
        return;
    }
    if (isChecked(Radio::RadioButton7))
        lineClick(alternate, st.shift, st.ctrl);
    if (isChecked(Radio::RadioButton9))
        polygonClick(st, alternate);
    if (isChecked(Radio::RadioButton19)) // also right after the polygon click checked it
        pointSelection();
    if (isChecked(Radio::RadioButton10))
        rectangleClick();
    if (isChecked(Radio::RadioButton13))
        cornerClick(true);
    if (isChecked(Radio::RadioButton14))
        cornerClick(false);
}

void EditorCore::penEnd()
{
    // Clean, snapshot and repaint run in that order. Both points are reset so the next stroke does
    // not join this one.
    MyClearner(design);
    writeSnapshots(design, SnapshotPoint::PenEnd);
    hooks.repaintPaintBox();
    preX = preY = -1;
    x00 = y00 = -1;
}

void EditorCore::fill()
{
    // The planes are read at the pointer pixel: a click outside the raster
    // is no fill at all.
    if (!pixelInRaster({x1, y1}, design.width(), design.height()))
        return;
    // Snapshots taken before and after bracket the flood fill.
    writeSnapshots(design, SnapshotPoint::FillBefore);
    MyFloodFill(design, x1, y1, false);
    writeSnapshots(design, SnapshotPoint::FillAfter);
    selectPenTool();
    preX = preY = -1;
    x00 = y00 = -1;
    clearOverlay();
    hooks.repaintPaintBox();
}

void EditorCore::lineClick(bool alternate, bool shift, bool ctrl)
{
    // On the second click, lineEnd may constrain the end when shift is held. x1 and y1 take the
    // constrained end. Ctrl or alternate draws with the erase colour.
    if (preX > 0) {
        clearOverlay();
        const unsigned int argb = (alternate || ctrl) ? kEmptyArgb : kInkArgb;
        const QPoint stored(preX, preY);
        const QPoint end = lineEnd(stored, {x1, y1}, shift);
        x1 = end.x();
        y1 = end.y();
        drawSegment(design.bmp1, penSegment(stored, end, penWidth()), argb);
        MyClearner(design);
        writeSnapshots(design, SnapshotPoint::LineSecondClick);
        hooks.repaintPaintBox();
        preX = preY = -1;
        return;
    }
    // On the first click the start is stored and guide lines through it are drawn on the overlay,
    // if the overlay exists.
    preX = x1;
    preY = y1;
    QImage &overlay = design.bmp3;
    if (!overlay.isNull()) {
        QPainter painter(&overlay);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor::fromRgba(kGuideArgb), 1.0, Qt::SolidLine, Qt::FlatCap));
        for (const QLineF &line : lineGuides({x1, y1}, overlay.width(), overlay.height()))
            painter.drawLine(line);
    }
    hooks.repaintPaintBox();
}

// ---- painting and undo ----

void EditorCore::PaintBox1Paint(QPainter &painter)
{
    DesignState &d = design;
    const QRectF rect(0, 0, d.width(), d.height());
    // Smooth transform is off so scaled pixels stay sharp. The preview draws bmp5 opaquely and
    // adds the overlay only outside a transform phase. Normal mode draws bmp1 with the overlay at
    // half opacity.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (d.previewmode == 1) {
        preview();
        painter.setOpacity(1.0);
        painter.drawImage(rect, d.bmp5, rect);
        if (!Panel4Visible)
            painter.drawImage(rect, d.bmp3, rect);
    } else {
        painter.setOpacity(1.0);
        painter.drawImage(rect, d.bmp1, rect);
        painter.setOpacity(0.5);
        painter.drawImage(rect, d.bmp3, rect);
    }
    // Opacity is restored so later drawing with this painter is not half transparent.
    painter.setOpacity(1.0);
}

void EditorCore::Button8Click()
{
    // Undo restores bmp1 from a deep copy of bmp1bak, snapshots it, then runs both cleaners and
    // clears the overlay.
    design.bmp1 = design.bmp1bak.copy();
    writeSnapshots(design, SnapshotPoint::Undo);
    MyClearner(design);
    clearOverlay();
    MyClearner2(design);
    hooks.repaintPaintBox();
    // What floated came from the restored design: nothing is left to move.
    if (Panel4Visible)
        Button19Click();
}

// Button50 is the same undo as Button8.
void EditorCore::Button50Click() { Button8Click(); }

} // namespace velisto
