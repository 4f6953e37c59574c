/*
 * Paints the editor core's design under the view's translation and scale, and passes mouse events
 * to the core, converted to paint box units. stroke_ records that a press or a held drag has
 * reached the core, so that the moves and the release of that stroke are still passed on outside
 * the paint box area. Every event that is passed on emits handled, so the window can show the
 * core's state again. Each core call runs inside guarded, and nothing happens until setCore has
 * supplied a core.
 */
#include "editor/ui/PaintBox.h"

#include "editor/EditorCore.h"
#include "platform/ErrorGuard.h"

#include <QMouseEvent>
#include <QPainter>

using velisto::guarded;

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    // With mouse tracking on, moves with no button held also reach mouseMoveEvent. Such a move is
    // passed on only while it lies inside the paint box area.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

velisto::ShiftState PaintBox::shiftState(const QMouseEvent &event)
{
    // During a release, buttons() no longer includes the released button, so button() is OR-ed in.
    // Releasing the left button therefore still reports left as held.
    const Qt::MouseButtons b = event.buttons() | event.button();
    const Qt::KeyboardModifiers m = event.modifiers();
    velisto::ShiftState st;
    st.shift = m.testFlag(Qt::ShiftModifier);
    st.alt = m.testFlag(Qt::AltModifier);
    st.ctrl = m.testFlag(Qt::ControlModifier);
    st.left = b.testFlag(Qt::LeftButton);
    st.right = b.testFlag(Qt::RightButton);
    // Every button beyond the second counts as the middle one.
    st.middle = (b & ~(Qt::LeftButton | Qt::RightButton)) != 0;
    return st;
}

QPointF PaintBox::units(const QMouseEvent &event) const
{
    // The widget lies at the view's origin: its coordinates are the view's.
    return core_->view.toPaintBox(event.position());
}

void PaintBox::paintEvent(QPaintEvent *)
{
    if (!core_)
        return;
    guarded([&] {
        QPainter painter(this);
        // The translation comes first and the scale second, so a design point (x, y) lands at (px
        // + scale·x, py + scale·y) in widget pixels.
        painter.translate(core_->view.px, core_->view.py);
        painter.scale(core_->view.scale, core_->view.scale);
        core_->PaintBox1Paint(painter);
    });
}

void PaintBox::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!core_)
        return;
    const QPointF p = units(*event);
    // A press outside the core's paint box area is accepted but dropped, and it starts no stroke.
    if (!core_->insidePaintBox(p))
        return;
    stroke_ = true;
    guarded([&] { core_->PaintBox1MouseDown(shiftState(*event), p); });
    emit handled();
}

void PaintBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!core_)
        return;
    const QPointF p = units(*event);
    // Outside the paint box's area only the moves of a stroke under way count.
    const bool held = event->buttons() != Qt::NoButton;
    if (!core_->insidePaintBox(p) && !(held && stroke_))
        return;
    // A held drag that enters the area becomes a stroke, so its later moves outside the area keep
    // being passed on.
    if (held)
        stroke_ = true;
    guarded([&] { core_->PaintBox1MouseMove(shiftState(*event), p); });
    emit handled();
}

void PaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!core_)
        return;
    const QPointF p = units(*event);
    // A stroke ends wherever it is released.
    const bool forward = stroke_ || core_->insidePaintBox(p);
    // The stroke ends only when no button remains held. Releasing one of two held buttons keeps it
    // going.
    if (event->buttons() == Qt::NoButton)
        stroke_ = false;
    if (!forward)
        return;
    guarded([&] { core_->PaintBox1MouseUp(shiftState(*event), p); });
    emit handled();
}
