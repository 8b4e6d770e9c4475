#include "views/common/DragHoverTimer.h"

#include "views/common/DragScroll.h"

#include <utility>

DragHoverTimer::DragHoverTimer(QObject* parent, Replay replay)
    : QObject(parent)
    , m_replay(std::move(replay))
{
    m_timer.setInterval(DragScrollInterval);
    connect(&m_timer, &QTimer::timeout, this, &DragHoverTimer::replay);
}

void DragHoverTimer::moved(unsigned keyState, QPoint point, unsigned allowed)
{
    if (m_replaying)
        return;
    m_keyState = keyState;
    m_point = point;
    m_allowed = allowed;
    if (!m_timer.isActive())
        m_timer.start();
}

void DragHoverTimer::stop()
{
    m_timer.stop();
}

void DragHoverTimer::replay()
{
    m_replaying = true;
    m_replay(m_keyState, m_point, m_allowed);
    m_replaying = false;
}
