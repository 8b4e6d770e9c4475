/*
 * Polls a pinned folder and signals only when its presence changes.
 */
#include "app/RootGuard.h"

RootGuard::RootGuard(platform::RootPin pin, QObject* parent)
    : QObject(parent)
    , m_pin(std::move(pin))
{
    m_timer.setInterval(CheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RootGuard::check);
    m_timer.start();
}

bool RootGuard::check()
{
    const bool holds = m_pin.holds();
    if (holds == !m_lost)
        return holds;
    // Stored before emitting, so a slot that calls isLost() reads the new state.
    m_lost = !holds;
    if (m_lost)
        emit lost();
    else
        emit returned();
    return holds;
}
