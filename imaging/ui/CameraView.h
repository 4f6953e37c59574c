#pragma once
// The image import window's view: draws the working picture and the
// viewfinder mask and hands presses, drags and the wheel to the core.
#include <QWidget>

namespace velisto {
class Camera;
}

class CameraView : public QWidget {
    Q_OBJECT
public:
    explicit CameraView(QWidget *parent = nullptr);

    void setCore(velisto::Camera *core) { core_ = core; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    velisto::Camera *core_ = nullptr;
};
