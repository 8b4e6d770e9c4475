/*
 * Carries a message in a stack-allocated event; sendEvent returns after handling, so the result
 * can be read right away.
 */
#include "platform/core/ViewMessage.h"

#include <QCoreApplication>

namespace platform {

QEvent::Type ViewMessageEvent::eventType()
{
    // Registered once, so senders and receivers compare against the same number.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

ViewMessageEvent::ViewMessageEvent(unsigned message, quintptr wParam, quintptr lParam)
    : QEvent(eventType())
    , m_message(message)
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

qintptr sendViewMessage(QObject* receiver, unsigned message, quintptr wParam, quintptr lParam)
{
    if (!receiver)
        return 0;
    ViewMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.result();
}

} // namespace platform
