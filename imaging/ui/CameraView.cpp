/*
 * Forwards the view widget's paint, press, drag and wheel events to the Camera given by setCore,
 * with each core call wrapped in guarded. Without a core, input events are only accepted and
 * painting draws nothing.
 */
#include "imaging/ui/CameraView.h"

#include "imaging/Camera.h"
#include "platform/ErrorGuard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

using velisto::guarded;

CameraView::CameraView(QWidget *parent) : QWidget(parent) {}

void CameraView::paintEvent(QPaintEvent *)
{
    if (!core_)
        return;
    QPainter painter(this);
    guarded([&] { core_->Image1Paint(painter, size()); });
}

void CameraView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (core_)
        guarded([&] { core_->Image1MouseDown(event->position()); });
}

void CameraView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    bool moved = false;
    if (core_)
        guarded([&] { moved = core_->Image1MouseMove(event->position(), event->buttons().testFlag(Qt::LeftButton)); });
    // Only a drag with the left button moves the picture, so only then is a repaint queued.
    if (moved)
        update();
}

void CameraView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!core_)
        return;
    const int delta = event->angleDelta().y();
    guarded([&] { core_->Image2MouseWheel(delta); });
    update();
}
