/*
 * Generates mouse and keyboard events in the X server over a connection of its own. Each press,
 * release or move queues one XTest request and then goes through flush(), so the events arrive one
 * at a time. The last position asked for is remembered as the start of the next glide.
 */
#include "tests/support/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <thread>

namespace {

// Long enough for the program to take each event before the next one.
constexpr std::chrono::milliseconds kStepPause{25};

} // namespace

XTestInput::XTestInput()
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        throw std::runtime_error("no X display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        throw std::runtime_error("the X server has no XTest");
    }
}

XTestInput::~XTestInput()
{
    XCloseDisplay(m_display);
}

void XTestInput::flush()
{
    XFlush(m_display);
    // XSync returns once the server has handled the request; the pause then leaves the program
    // time to react.
    XSync(m_display, False);
    pause(kStepPause);
}

void XTestInput::moveTo(QPoint global)
{
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
    m_position = global;
    flush();
}

void XTestInput::glideTo(QPoint global, int steps)
{
    const QPoint from = m_position;
    // Multiplying before dividing makes the last step land exactly on the target: from (0,0) to
    // (120,60) in 12 steps gives (10,5), (20,10) and so on. The start is copied above because
    // moveTo() changes m_position.
    for (int i = 1; i <= steps; ++i)
        moveTo(from + (global - from) * i / steps);
}

void XTestInput::press(int button)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), True, CurrentTime);
    flush();
}

void XTestInput::release(int button)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), False, CurrentTime);
    flush();
}

void XTestInput::pressKey(unsigned long keysym)
{
    // Only a keycode is sent, so a character that needs Shift needs a pressKey() for Shift first.
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), True, CurrentTime);
    flush();
}

void XTestInput::releaseKey(unsigned long keysym)
{
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), False, CurrentTime);
    flush();
}

void XTestInput::tapKey(unsigned long keysym)
{
    pressKey(keysym);
    releaseKey(keysym);
}

void XTestInput::pause(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}
