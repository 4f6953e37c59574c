#pragma once
// A view's touch sequence as the two things the windows make of it: the
// zoom gesture of two fingers (the distance between the first two, and
// whether the event is the gesture's first) and a drag with one finger,
// which acts like the left mouse button. Two fingers are a zoom only once
// their distance has changed by more than kSlop since they touched; until
// then they pan, which does nothing.
#include <QPointF>
#include <functional>

class QEvent;

class TouchGestures {
public:
    static constexpr int kSlop = 8;

    struct Handlers {
        std::function<void(int distance, bool first)> pinch = [](int, bool) {};
        // One finger, in the watched widget's coordinates.
        std::function<void(QPointF)> press = [](QPointF) {};
        std::function<void(QPointF)> move = [](QPointF) {};
        std::function<void(QPointF)> release = [](QPointF) {};
    };

    static bool isTouch(const QEvent *event);
    // Hands one touch event to the handlers; a finger that joins a drag
    // turns it into a pinch, and the drag does not come back until the next
    // touch sequence.
    void handle(QEvent *event, const Handlers &h);

private:
    bool pinching_ = false;
    bool zooming_ = false;
    int startDistance_ = 0;
    bool dragging_ = false;
};
