#pragma once

#include "platform/fileops/RootPin.h"

#include <QObject>
#include <QTimer>

// Watches the administrator's root folder while the window runs: every
// half second, and whenever a command asks, it looks whether the folder
// found at start is still at its path. It says when the folder is lost
// (renamed, removed, unmounted, swapped for a link) and when the same
// folder is back; a folder of another identity at the path never counts.
class RootGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckIntervalMs = 500;

    RootGuard(platform::RootPin pin, QObject* parent = nullptr);

    const platform::RootPin& pin() const { return m_pin; }
    // Looks now; emits lost() or returned() when that changed.
    bool check();
    bool isLost() const { return m_lost; }

signals:
    void lost();
    void returned();

private:
    platform::RootPin m_pin;
    QTimer m_timer;
    bool m_lost = false;
};
