/*
 * Keeps waiting requests as a stack under one mutex: Push wakes a worker blocked in Take, and each
 * request taken needs one Finish, or the running count stays too high.
 */
#include "services/thumbnails/ZibThumbnailQueue.h"

#include <algorithm>

void TZibThumbnailQueue::Push(std::unique_ptr<TZibThumbnailRequest> Request)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(Request));
    }
    m_ready.notify_one();
}

std::unique_ptr<TZibThumbnailRequest> TZibThumbnailQueue::Take(std::stop_token Stop)
{
    std::unique_lock lock(m_mutex);
    // The wait returns the predicate's value, so a stop gives null only when nothing is waiting.
    if (!m_ready.wait(lock, Stop, [this] { return !m_waiting.empty(); }))
        return nullptr;
    std::unique_ptr<TZibThumbnailRequest> newest = std::move(m_waiting.back());
    m_waiting.pop_back();
    // Counted under the lock that removed it, so a request is never missing from both counts.
    ++m_running;
    m_peakRunning = std::max(m_peakRunning, m_running);
    return newest;
}

void TZibThumbnailQueue::Finish()
{
    const std::lock_guard lock(m_mutex);
    --m_running;
}

// Requests already taken are untouched and still count as running.
int TZibThumbnailQueue::DropAll()
{
    std::vector<std::unique_ptr<TZibThumbnailRequest>> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_waiting);
    }
    return static_cast<int>(dropped.size()); // freed outside the lock
}

int TZibThumbnailQueue::Queued() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_waiting.size());
}

int TZibThumbnailQueue::Running() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

int TZibThumbnailQueue::PeakRunning() const
{
    const std::lock_guard lock(m_mutex);
    return m_peakRunning;
}
