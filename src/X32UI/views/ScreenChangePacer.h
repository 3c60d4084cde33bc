#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace x32::ui {

// Changes that repaint a whole screen, one screen per turn of the event loop.
//
// A console going offline dims its screens' strip areas: every strip is painted again and the
// whole area is sent to the display, a frame's time or more. Consoles ▸ Connect All takes every
// console offline in one turn; made at once, the changes of nine screens would be painted in the
// next, and a fader turned meanwhile would wait for all of them. Here the first change of a turn
// is made at once and each later one waits for a turn of its own, so input is handled between
// any two of them.
//
// A change is a function that shows the screen's state as it is when the function runs: a screen
// asking again before its turn keeps its one place in the queue, and one whose state went back
// before its turn shows no change at all.
//
// Main thread only.
class ScreenChangePacer : public QObject {
    Q_OBJECT

public:
    static ScreenChangePacer& instance();

    // Whether a change waits behind those asked for before it. A screen taking input again goes
    // before the screens going dim: the wait there is a console that cannot be worked.
    enum class Order { inTurn, beforeOthers };

    // Runs `change` now when no screen has changed in this turn, else in a later turn; never
    // after `screen` is gone.
    void request(QObject* screen, std::function<void()> change, Order order = Order::inTurn);

    // Changes waiting for a turn.
    int waiting() const { return int(m_queue.size()); }

private:
    ScreenChangePacer();
    void nextTurn();

    struct Request {
        QPointer<QObject> screen;
        std::function<void()> change;
        Order order = Order::inTurn;
    };
    std::deque<Request> m_queue;
    // Runs in the turn after a change: a zero timer, which the event loop dispatches after the
    // events already posted (the repaint the change asked for) and before waiting again.
    QTimer m_turn;
};

} // namespace x32::ui
