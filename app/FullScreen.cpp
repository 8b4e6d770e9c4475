/*
 * Takes the screen's geometry first, then asks for full screen and activation.
 */
#include "app/FullScreen.h"

#include <QScreen>
#include <QWidget>

void showCoveringTheScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->geometry());
    window.showFullScreen();
    window.activateWindow();
}
