#include "platform/core/Application.h"

#include "platform/core/MessageBox.h"

#include <QApplication>
#include <QStatusTipEvent>

namespace platform {
namespace {
Application* s_instance = nullptr;
}

Application::Application()
{
    Q_ASSERT(!s_instance);
    s_instance = this;
    if (qApp)
        qApp->installEventFilter(this);
}

Application::~Application()
{
    if (qApp)
        qApp->removeEventFilter(this);
    s_instance = nullptr;
}

Application* Application::instance()
{
    return s_instance;
}

QString Application::title() const
{
    return m_title;
}

void Application::setTitle(const QString& title)
{
    // The application name, not the display name: Qt appends the display
    // name to every window title on X11, and the caption is ours to set.
    m_title = title;
    QCoreApplication::setApplicationName(title);
}

void Application::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    if (m_hintHandler)
        m_hintHandler();
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

void Application::showException(const std::exception& error)
{
    MessageBox::error(QApplication::activeWindow(), title(), QString::fromUtf8(error.what()));
}

void Application::terminate(int exitCode)
{
    m_terminated = true;
    m_exitCode = exitCode;
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // Status tips become the application's hint; the hint handler decides
    // where they show, so the tip is not passed on to the window.
    if (event->type() == QEvent::StatusTip) {
        setHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform
