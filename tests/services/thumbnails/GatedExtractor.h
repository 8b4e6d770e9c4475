#pragma once

#include "services/thumbnails/ZibThumbnailThread.h"
#include "shell/ShellGlobals.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A stand-in extraction for the thumbnail workers: every extraction waits
// until the gate is open, records which item it was for and how many
// extractions ran at the same time, and answers with the picture Answer
// chose for the item's path when it started (null: no picture).
class GatedExtractor {
public:
    std::function<QImage(const QString& path)> Answer = [](const QString&) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };

    GatedExtractor() = default;
    // Opens the gate and waits for the extractions inside to leave, so a
    // test that fails with the gate closed ends instead of hanging.
    ~GatedExtractor()
    {
        Open();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running == 0; });
    }
    GatedExtractor(const GatedExtractor&) = delete;
    GatedExtractor& operator=(const GatedExtractor&) = delete;

    void Open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    int Running() const
    {
        const std::lock_guard lock(m_mutex);
        return m_running;
    }
    int PeakRunning() const
    {
        const std::lock_guard lock(m_mutex);
        return m_peak;
    }
    // The paths extracted so far, in the order the extractions started.
    std::vector<QString> Started() const
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }

    // The extraction to hand to a pool; the extractor must outlive the pool.
    TZibThumbnailExtractor Function()
    {
        return [this](TShellScout&, PCItemIDList IDList, QSize) { return Extract(IDList); };
    }

private:
    QImage Extract(PCItemIDList IDList)
    {
        const QString path = PidlToPath(IDList);
        QImage answer = Answer(path); // decided when the extraction starts
        std::unique_lock lock(m_mutex);
        m_started.push_back(path);
        m_peak = std::max(m_peak, ++m_running);
        m_changed.wait(lock, [this] { return m_open; });
        --m_running;
        m_changed.notify_all();
        return answer;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_running = 0;
    int m_peak = 0;
    std::vector<QString> m_started;
};
