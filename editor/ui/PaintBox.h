#pragma once
// The editor's paint box: shows the design at the view's scale and position
// and hands the pointer events to the editor's core in paint box units.
#include <QWidget>

namespace velisto {
class EditorCore;
struct ShiftState;
}

class QMouseEvent;

class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget *parent = nullptr);

    void setCore(velisto::EditorCore *core) { core_ = core; }

    // The shift state of a mouse event; a release's button counts as held.
    static velisto::ShiftState shiftState(const QMouseEvent &event);

signals:
    // A pointer event was handled: the window shows the core's state.
    void handled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF units(const QMouseEvent &event) const;
    velisto::EditorCore *core_ = nullptr;
    bool stroke_ = false; // a press or a drag reached the core
};
