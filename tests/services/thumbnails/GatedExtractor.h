#pragma once

#include "services/thumbnails/ZibThumbnailThread.h"
#include "shell/ShellGlobals.h"
#include "tests/support/GateGuard.h"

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
//
// The workers may outlive the extractor when a test fails half-way (a
// failed wait returns while extractions wait at the closed gate): its end
// opens the gate, waits for the extractions under way, and every later one
// answers nothing without calling Answer, whose captures may be gone.
// A wait for the workers at the gate goes through WaitUntil, which opens
// the gate when the wait fails: the test then ends at once with its
// failure, the workers with it.
class GatedExtractor {
    struct State {
        std::function<QImage(const QString& path)> answer = [](const QString&) {
            QImage image(10, 10, QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        };
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool ended = false;
        int active = 0;  // extractions between their start and their answer
        int running = 0; // of those, the ones at the gate
        int peak = 0;
        std::vector<QString> started;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    const GateGuard m_guard{[state = m_state] { OpenGate(*state); }};

public:
    std::function<QImage(const QString& path)>& Answer = m_state->answer;

    GatedExtractor() = default;
    GatedExtractor(const GatedExtractor&) = delete;
    GatedExtractor& operator=(const GatedExtractor&) = delete;
    ~GatedExtractor()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->open = true;
        m_state->ended = true;
        m_state->changed.notify_all();
        m_state->changed.wait(lock, [this] { return m_state->active == 0; });
    }

    void Open() { OpenGate(*m_state); }

    // Runs the event loop until `condition` holds; false, with the gate
    // opened, when it does not within `timeoutMs`.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) const
    {
        return m_guard.waitUntil(condition, timeoutMs);
    }
    // Until `count` extractions wait at the gate at once.
    bool WaitUntilRunning(int count, int timeoutMs = 30000) const
    {
        return WaitUntil([this, count] { return Running() == count; }, timeoutMs);
    }

    int Running() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->running;
    }
    int PeakRunning() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->peak;
    }
    // The paths extracted so far, in the order the extractions started.
    std::vector<QString> Started() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->started;
    }

    // The extraction to hand to a pool.
    TZibThumbnailExtractor Function()
    {
        return [state = m_state](TShellScout&, PCItemIDList IDList, QSize) { return Extract(*state, IDList); };
    }

private:
    static void OpenGate(State& state)
    {
        {
            const std::lock_guard lock(state.mutex);
            state.open = true;
        }
        state.changed.notify_all();
    }

    static QImage Extract(State& state, PCItemIDList IDList)
    {
        {
            const std::lock_guard lock(state.mutex);
            if (state.ended)
                return {};
            ++state.active;
        }
        const QString path = PidlToPath(IDList);
        QImage answer = state.answer(path); // decided when the extraction starts
        std::unique_lock lock(state.mutex);
        state.started.push_back(path);
        state.peak = std::max(state.peak, ++state.running);
        state.changed.wait(lock, [&state] { return state.open; });
        --state.running;
        --state.active;
        state.changed.notify_all();
        return answer;
    }
};
