/*
 * Turns a finger or pen held still into a callback: pressed() stores the callback and starts a
 * timer of the platform's hold interval, moved() or cancel() stop it, and timerEvent() calls it
 * with the press position. There is one wait at a time: each press first ends the previous one.
 */
#include "controls/PressHold.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimerEvent>

bool PressHold::byTouchOrPen(const QMouseEvent& event) {
    return event.source() == Qt::MouseEventSynthesizedByQt;
}

void PressHold::pressed(const QMouseEvent& event, Held held) {
    cancel();
    if (event.button() != Qt::LeftButton || !byTouchOrPen(event))
        return;
    pressedAt_ = event.globalPosition().toPoint();
    held_ = std::move(held);
    timer_.start(QGuiApplication::styleHints()->mousePressAndHoldInterval(), this);
}

void PressHold::moved(const QMouseEvent& event) {
    // Measured as Manhattan length: with a drag distance of 10, a move 6 right and 5 down (11)
    // ends the wait.
    if (timer_.isActive() && (event.globalPosition().toPoint() - pressedAt_).manhattanLength() >
                                 QApplication::startDragDistance())
        cancel();
}

bool PressHold::cancel() {
    const bool waiting = timer_.isActive();
    timer_.stop();
    // Dropped too, so a stopped wait can never call its callback late.
    held_ = nullptr;
    return waiting;
}

void PressHold::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId())
        return QObject::timerEvent(event);
    timer_.stop();
    // Taken out first: what it calls may press again, or end the object's owner.
    const Held held = std::exchange(held_, nullptr);
    if (held)
        held(pressedAt_);
}
