#pragma once

#include <QPoint>

#include <chrono>

// Input through the X server, as a person's mouse and keyboard give it:
// XTest makes the server generate the events, which then reach every
// client the usual way (grabs, drags between programs and all). Used from
// a thread of its own while the program under test runs its event loop,
// so each step ends with a flush and a pause for the program to follow.
class XTestInput {
public:
    XTestInput();  // the display of $DISPLAY; throws when there is none or it lacks XTest
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // Positions are global screen coordinates.
    void moveTo(QPoint global);
    // Moves in `steps` even steps, as a hand does, so drags see every stage.
    void glideTo(QPoint global, int steps = 12);
    void press(int button);   // 1 left, 2 middle, 3 right
    void release(int button);
    // One press and release of the key with this keysym (X11/keysymdef.h).
    void tapKey(unsigned long keysym);
    void pressKey(unsigned long keysym);
    void releaseKey(unsigned long keysym);
    QPoint position() const { return m_position; }

    static void pause(std::chrono::milliseconds duration);

private:
    void flush();

    struct _XDisplay* m_display = nullptr;
    QPoint m_position;
};
