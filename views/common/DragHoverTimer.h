#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

// Qt reports a drag over a widget only when the pointer moves or a
// modifier changes. A pane under a drag that is held still must still
// scroll near its edges and open the node under the cursor after a while,
// so while a drag is over it this hands the last drag position back to
// the pane every DragScrollInterval ms, as if it had been reported again.
class DragHoverTimer : public QObject {
public:
    // Called with the last key state, position (control coordinates) and
    // the effects the source allows.
    using Replay = std::function<void(unsigned keyState, QPoint point, unsigned allowed)>;

    DragHoverTimer(QObject* parent, Replay replay);

    // The drag moved (or was replayed) here; replays go on until stop().
    void moved(unsigned keyState, QPoint point, unsigned allowed);
    // The drag left or was dropped.
    void stop();
    bool isActive() const { return m_timer.isActive(); }

private:
    void replay();

    QTimer m_timer;
    Replay m_replay;
    unsigned m_keyState = 0;
    unsigned m_allowed = 0;
    QPoint m_point;
    bool m_replaying = false;
};
