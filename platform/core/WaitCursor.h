#pragma once

namespace platform {

// The hourglass: an override cursor for the lifetime of the object,
// restored on every way out of the scope (exceptions included).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_active;
};

} // namespace platform
