#pragma once

class QWidget;

// Shows a window over the whole of its screen, as the kiosk session's only
// window. A window manager does that for showFullScreen(); the kiosk
// session has none, so the window also takes the screen's geometry itself
// and asks for the keyboard focus.
void showCoveringTheScreen(QWidget& window);
