#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

// Waits of the tests. Each waits for something to happen, in the event
// loop, with a deadline generous enough for a loaded machine: tests wait
// for behaviour, they do not time it. A check that something does NOT
// happen waits for a marker that comes after it would have (a queued
// call, a later timer, a later change) and then looks; never for a length
// of time, which a busy machine can outrun.

// Runs the event loop until `condition` holds or `timeoutMs` passes.
// Returns whether the condition held.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop until a call queued now to `receiver` has run: by
// then everything posted to the receiver's thread before it has been
// handled, since posted calls and events are handed out in the order they
// were posted. (Timers and sockets are not posted: see waitForTimerMarker,
// and for file-system changes make a marker change after the one in
// question.)
inline bool waitForQueuedMarker(QObject* receiver = QCoreApplication::instance(), int timeoutMs = 30000)
{
    const auto arrived = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(receiver, [arrived] { arrived->store(true); }, Qt::QueuedConnection);
    return waitUntil([&] { return arrived->load(); }, timeoutMs);
}

// Runs the event loop until a precise timer of `intervalMs` started now has
// fired `ticks` times, then until a queued marker. The event loop hands out
// due timers in the order they fall due, however late it gets to them, so
// by then every timer of that interval or shorter already running has fired
// at least `ticks` - 1 times and what it posted has been handled: "a timer
// that would have fired did fire", without guessing how long a loaded
// machine takes.
inline bool waitForTimerMarker(int intervalMs, int ticks = 2, int timeoutMs = 60000)
{
    int fired = 0;
    QTimer marker;
    marker.setTimerType(Qt::PreciseTimer);
    marker.setInterval(intervalMs);
    QObject::connect(&marker, &QTimer::timeout, [&] {
        if (++fired >= ticks)
            marker.stop();
    });
    marker.start();
    return waitUntil([&] { return fired >= ticks; }, timeoutMs) && waitForQueuedMarker();
}

// Runs the event loop until none of `owner`'s timers that `which` picks is
// running (a single-shot timer has fired, a repeating one was stopped by its
// own tick), then until a queued marker: what the last tick did, and what
// it posted, has happened by then.
inline bool waitForTimersToStop(QObject& owner, const std::function<bool(const QTimer&)>& which,
                                int timeoutMs = 30000)
{
    const auto running = [&] {
        for (const QTimer* timer : owner.findChildren<QTimer*>()) {
            if (timer->isActive() && which(*timer))
                return true;
        }
        return false;
    };
    return waitUntil([&] { return !running(); }, timeoutMs) && waitForQueuedMarker(&owner);
}

// Runs `action` from the event loop as soon as `ready` holds, checked every
// 10 ms, for instance inside a modal menu or dialog about to open; after
// `timeoutMs` without it, runs `giveUp` instead, which should end what
// would otherwise wait for good (close the menu, reject the dialog) so a
// failing test fails instead of hanging. Stops when the object goes.
class WhenReady {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> action, std::function<void()> giveUp,
              int timeoutMs = 30000)
        : m_deadline(timeoutMs)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, ready = std::move(ready), action = std::move(action),
                                                      giveUp = std::move(giveUp)] {
            if (ready()) {
                m_timer.stop();
                m_done = true;
                action();
            } else if (m_deadline.hasExpired()) {
                m_timer.stop();
                m_gaveUp = true;
                if (giveUp)
                    giveUp();
            }
        });
        m_timer.start();
    }
    WhenReady(const WhenReady&) = delete;
    WhenReady& operator=(const WhenReady&) = delete;

    bool done() const { return m_done; }
    bool gaveUp() const { return m_gaveUp; }

private:
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    bool m_done = false;
    bool m_gaveUp = false;
};
