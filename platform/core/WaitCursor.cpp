/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction.
 */
#include "platform/core/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

WaitCursor::WaitCursor()
    : m_active(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) // none in a console run
{
    if (m_active)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    // Follows the constructor's decision, so pushes and pops stay paired.
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
