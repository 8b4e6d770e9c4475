#pragma once

#include "tests/support/EventLoopWait.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A gate that threads of a test (workers, fault hooks) wait at until the
// test opens it. Its state is shared with the threads, so one that waits
// still may outlive the test's object; the object's end opens the gate.
class Gate {
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int waiting = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();

public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }

    void open() const
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->changed.notify_all();
    }
    bool isOpen() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->open;
    }
    // How many threads wait at it now.
    int waiting() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->waiting;
    }
    // For a thread of the test: returns once the gate is open.
    std::function<void()> passage() const
    {
        return [state = m_state] {
            std::unique_lock lock(state->mutex);
            ++state->waiting;
            state->changed.wait(lock, [&] { return state->open; });
            --state->waiting;
        };
    }
    // What opens it, for a GateGuard (valid after the gate's end too).
    std::function<void()> opener() const
    {
        return [state = m_state] {
            {
                const std::lock_guard lock(state->mutex);
                state->open = true;
            }
            state->changed.notify_all();
        };
    }
};

// Opens the gates a test's threads wait at when one of the test's waits
// fails and when the guard goes. A failed wait returns (ASSERT_TRUE ends
// the test) while workers still wait at a closed gate; opened there, they
// end with the test and the failure is reported at once, instead of the
// run hanging until CTest's timeout.
class GateGuard {
public:
    GateGuard() = default;
    explicit GateGuard(std::function<void()> opener) { add(std::move(opener)); }
    GateGuard(const GateGuard&) = delete;
    GateGuard& operator=(const GateGuard&) = delete;
    ~GateGuard() { openAll(); }

    void add(std::function<void()> opener) { m_openers.push_back(std::move(opener)); }
    void add(const Gate& gate) { add(gate.opener()); }

    void openAll() const
    {
        for (const auto& open : m_openers)
            open();
    }

    // waitUntil; every gate is opened before a failure is reported.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) const
    {
        if (::waitUntil(condition, timeoutMs))
            return true;
        openAll();
        return false;
    }

private:
    std::vector<std::function<void()>> m_openers;
};
