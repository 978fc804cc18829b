#pragma once
// A finger or a pen held still on a control stands for a right click: neither has a right
// button, and the menus a right click opens would be out of their reach.

#include <QBasicTimer>
#include <QObject>
#include <QPoint>
#include <functional>

class QMouseEvent;

class PressHold : public QObject {
public:
    using Held = std::function<void(QPoint globalPos)>;

    // The toolkit made the press up from a finger or a pen.
    static bool byTouchOrPen(const QMouseEvent& event);

    // Waits for a left press made up from a finger or a pen to be held, then calls `held` with
    // where it was pressed. Any other press ends a wait.
    void pressed(const QMouseEvent& event, Held held);
    // A move beyond the drag distance ends the wait: that is a drag or a slide.
    void moved(const QMouseEvent& event);
    // Ends the wait (the release); true when it was still waiting, the hold not yet reached.
    bool cancel();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer_;
    QPoint pressedAt_;
    Held held_;
};
