// The editor's selection tools, transform phase and selection commands.
#include "editor/EditorCore.h"

#include "platform/Platform.h"
#include "raster/Bitmap.h"
#include "raster/Corners.h"
#include "raster/Normalisers.h"
#include "raster/Selection.h"

#include <cstdlib>

namespace velisto {

namespace {
constexpr unsigned int kEdgeArgb = 0xFFFFFFFFu;        // polygon edge, point marker
constexpr unsigned int kEdgePreviewArgb = 0xFF222222u; // polygon edge over the preview
constexpr unsigned int kOutlineArgb = 0xFF00FF00u;     // closing edge, rectangle outline

// The words of these ARGB colours read the same as $AABBGGRR words.
colour::Word overlayWord(unsigned int argb)
{
    const QRgb c = argb;
    return colour::Word(qRed(c)) | colour::Word(qGreen(c)) << 8 | colour::Word(qBlue(c)) << 16
        | colour::Word(qAlpha(c)) << 24;
}

void plot(QImage &overlay, int x, int y, colour::Word w)
{
    if (x >= 0 && y >= 0 && x < overlay.width() && y < overlay.height())
        setWordAt(overlay, x, y, w);
}
} // namespace

// ---- outlines on the overlay ----

void EditorCore::drawOverlayLine(QPoint from, QPoint to, unsigned int argb)
{
    // From pixel centre to pixel centre in steps of one row or one column,
    // so that the outline has no diagonal gap a 4-connected fill could pass.
    const colour::Word w = overlayWord(argb);
    const int dx = std::abs(to.x() - from.x()), dy = std::abs(to.y() - from.y());
    const int sx = to.x() < from.x() ? -1 : 1, sy = to.y() < from.y() ? -1 : 1;
    int x = from.x(), y = from.y();
    plot(design.bmp3, x, y, w);
    for (int ix = 0, iy = 0; ix < dx || iy < dy;) {
        if (iy >= dy || (ix < dx && (1 + 2LL * ix) * dy < (1 + 2LL * iy) * dx)) {
            x += sx;
            ++ix;
        } else {
            y += sy;
            ++iy;
        }
        plot(design.bmp3, x, y, w);
    }
}

void EditorCore::drawMarker(QPoint p)
{
    drawOverlayLine({p.x(), p.y() - 4}, {p.x(), p.y() + 4}, kEdgeArgb);
    drawOverlayLine({p.x() - 4, p.y()}, {p.x() + 4, p.y()}, kEdgeArgb);
}

// ---- transform phase ----

void EditorCore::henkei_syokika()
{
    carriedZoom.reset();
    TransformState &t = design.transform;
    t.offx = t.offy = 0;
    t.wanX = t.wanY = 0;
    t.futoX = t.futoY = 0;
    Panel4Visible = true;
    Panel3Visible = false;
    Panel11Visible = false;
    checkRadio(Radio::RadioButton5);
    preX = preY = -1;
    x00 = y00 = -1;
    CheckBox1 = false;
}

void EditorCore::endTransformPhase(PhaseEnd how)
{
    // "ＯＫ" merges the floating ink, delete drops it (it left the design
    // when it was lifted). Before a new lift the floating ink is merged as
    // "ＯＫ" merges it, but the tool, the overlay, the zoom growth and the
    // stretch mode stay for the lift.
    if (how != PhaseEnd::Drop) {
        mergeFloating(design);
        writeSnapshots(design, SnapshotPoint::TransformOk);
    }
    const bool leaving = how != PhaseEnd::MergeForLift;
    if (leaving) {
        resetOverlay();
        selectPenTool();
    }
    Panel3Visible = true;
    Panel11Visible = true;
    Panel4Visible = false;
    hooks.repaintPaintBox();
    TransformState &t = design.transform;
    t.offx = t.offy = 0;
    if (leaving) {
        t.zmX = t.zmY = 0;
        CheckBox1 = false;
    }
}

void EditorCore::mergeBeforeNewSelection()
{
    // A new lift would drop what floats now: it goes into the design first.
    if (Panel4Visible)
        endTransformPhase(PhaseEnd::MergeForLift);
}

void EditorCore::beforeLift()
{
    // The undo goes back to the design as it is now, just before the lift.
    mergeBeforeNewSelection();
    writeSnapshots(design, SnapshotPoint::BeforeLift);
}

void EditorCore::mergeBeforeOutline()
{
    // The new selection's outline is drawn click by click and may never be
    // closed: until it is, the phase has ended as "ＯＫ" ends it. The lift
    // that closes the outline starts with the old zoom growth, as any lift
    // made while a zoomed selection floats does.
    if (!Panel4Visible)
        return;
    TransformState &t = design.transform;
    const QPoint zoom(t.zmX, t.zmY);
    mergeBeforeNewSelection();
    t.zmX = t.zmY = 0;
    CheckBox1 = false;
    carriedZoom = zoom;
}

void EditorCore::arrowPress(Arrow a)
{
    TransformState &t = design.transform;
    const int s = moveStep();
    const bool up = a == Arrow::Up, down = a == Arrow::Down, right = a == Arrow::Right, left = a == Arrow::Left;
    const int vertical = up ? -1 : (down ? 1 : 0);  // towards larger rows
    const int horizontal = right ? 1 : (left ? -1 : 0); // towards larger columns
    if (isChecked(Radio::RadioButton5)) { // 移動
        t.offy += vertical * s;
        t.offx += horizontal * s;
    } else if (isChecked(Radio::RadioButton6)) { // 拡大: "↑" and "→" grow
        t.zmY -= vertical * s;
        t.zmX += horizontal * s;
    } else if (isChecked(Radio::RadioButton11)) { // bend about the centre
        t.wanY += vertical * s;
        t.wanX += horizontal * s;
    } else if (isChecked(Radio::RadioButton15) || isChecked(Radio::RadioButton16)) {
        t.wanY += vertical * s;
    } else if (isChecked(Radio::RadioButton17) || isChecked(Radio::RadioButton18)) {
        t.wanX += horizontal * s;
    } else if (isChecked(Radio::RadioButton12)) { // 線太: always by 1
        t.futoY -= vertical;
        t.futoX += horizontal;
    }
    transformPipeline(design, CheckBox1);
    hooks.repaintPaintBox();
}

void EditorCore::Button3Click() { arrowPress(Arrow::Up); }
void EditorCore::Button4Click() { arrowPress(Arrow::Down); }
void EditorCore::Button6Click() { arrowPress(Arrow::Right); }
void EditorCore::Button5Click() { arrowPress(Arrow::Left); }

void EditorCore::Button7Click() { endTransformPhase(PhaseEnd::Merge); }

void EditorCore::Button19Click() { endTransformPhase(PhaseEnd::Drop); }

void EditorCore::Button13Click()
{
    fukusei(design, false);
    hooks.repaintPaintBox();
}

void EditorCore::Button18Click()
{
    fukusei(design, true);
    hooks.repaintPaintBox();
}

void EditorCore::MenuItem16Click()
{
    beforeLift();
    henkei_syokika();
    liftAll(design);
    hooks.repaintPaintBox();
}

void EditorCore::MenuItem29Click()
{
    // The floating ink goes into the design first, so reselect lifts it
    // together with the design ink under it.
    beforeLift();
    henkei_syokika();
    liftFloatingArea(design);
    hooks.repaintPaintBox();
}

void EditorCore::MenuItem30Click()
{
    invertSelection(design);
    hooks.repaintPaintBox();
}

void EditorCore::designFileOpened(bool accepted)
{
    if (!Panel4Visible)
        return;
    if (accepted)
        Button19Click(); // the new design has no selection
    else
        Button7Click();
}

// ---- selection and corner clicks ----

void EditorCore::liftOutline()
{
    // What floated was merged at the outline's first click.
    writeSnapshots(design, SnapshotPoint::BeforeLift);
    if (carriedZoom) {
        design.transform.zmX = carriedZoom->x();
        design.transform.zmY = carriedZoom->y();
    }
    MyClearner2(design);
    MyFloodFill2(design, 0, 0, true);
    bunkai(design);
    henkei_syokika();
    hooks.repaintPaintBox();
}

void EditorCore::polygonClick(const ShiftState &st, bool alternate)
{
    if (st.ctrl || CheckBox1) {
        // A click on ink switches to the point selection, which the same
        // release then runs.
        if (pixelInRaster({x1, y1}, design.width(), design.height()) && design.BmpAry1(x1, y1) == 1)
            checkRadio(Radio::RadioButton19);
        return;
    }
    mergeBeforeOutline();
    if (preX > 0) {
        if (x00 == preX && y00 == preY)
            resetOverlay();
        if (st.shift) {
            if (std::abs(x1 - preX) <= std::abs(y1 - preY))
                x1 = preX;
            else
                y1 = preY;
        }
        drawOverlayLine({preX, preY}, {x1, y1}, design.previewmode == 1 ? kEdgePreviewArgb : kEdgeArgb);
        hooks.repaintPaintBox();
        writeSnapshots(design, SnapshotPoint::PolygonClick);
        MyClearner2(design);
    }
    preX = x1;
    preY = y1;
    if (x00 < 0) {
        x00 = preX;
        y00 = preY;
        drawMarker({x00, y00});
        hooks.repaintPaintBox();
    }
    if (alternate) {
        drawOverlayLine({preX, preY}, {x00, y00}, kOutlineArgb);
        liftOutline();
    }
}

void EditorCore::pointSelection()
{
    if (!pixelInRaster({x1, y1}, design.width(), design.height()))
        return;
    beforeLift();
    MyClearner2(design);
    MyFloodsentaku(design, x1, y1, false);
    henkei_syokika();
    hooks.repaintPaintBox();
}

void EditorCore::rectangleClick()
{
    mergeBeforeOutline();
    if (preX > 0) {
        resetOverlay();
        const QPoint a(preX, preY), b(preX, y1), c(x1, y1), d(x1, preY);
        drawOverlayLine(a, b, kOutlineArgb);
        drawOverlayLine(b, c, kOutlineArgb);
        drawOverlayLine(c, d, kOutlineArgb);
        drawOverlayLine(d, a, kOutlineArgb);
        liftOutline();
        return;
    }
    preX = x1;
    preY = y1;
    drawMarker({x1, y1});
    hooks.repaintPaintBox();
}

void EditorCore::cornerClick(bool rounding)
{
    // The corners are read in the planes: a click outside the raster is no click.
    const int w = design.width(), h = design.height();
    if (!pixelInRaster({x1, y1}, w, h))
        return;
    if (preX > 0 && pixelInRaster({preX, preY}, w, h)) {
        resetOverlay();
        writeSnapshots(design, SnapshotPoint::CornerBeforeEdit);
        if (rounding)
            kadomaru(design, preX, preY, x1, y1, [](const QString &text) { platform().showMessage(text); });
        else
            tyokkaku(design, preX, preY, x1, y1);
        MyClearner(design);
        preX = preY = -1;
        hooks.repaintPaintBox();
        return;
    }
    preX = x1;
    preY = y1;
    drawMarker({x1, y1});
    hooks.repaintPaintBox();
}

} // namespace velisto
