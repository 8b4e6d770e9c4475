#pragma once

#include "services/thumbnails/ZibThumbnailRequest.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

// The requests of a thumbnail pool that wait for a worker, and the count of
// those being worked on. The newest request is taken first: what a view
// drew last is what its visitor looks at now. Thread-safe.
class TZibThumbnailQueue {
public:
    void Push(std::unique_ptr<TZibThumbnailRequest> Request);
    // Waits for a request and counts it as running; null once Stop is requested.
    std::unique_ptr<TZibThumbnailRequest> Take(std::stop_token Stop);
    // The worker is done with the request it took.
    void Finish();
    // Forgets every waiting request; how many there were.
    int DropAll();

    int Queued() const;
    int Running() const;
    int PeakRunning() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_ready;
    std::vector<std::unique_ptr<TZibThumbnailRequest>> m_waiting; // newest last
    int m_running = 0;
    int m_peakRunning = 0;
};
