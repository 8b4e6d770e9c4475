#pragma once

#include <QEvent>

class QObject;

namespace platform {

// A view's own message, delivered synchronously as an event: a message
// number, two arguments and a result the receiver may set. This is how the
// panes talk to each other through their link without knowing each other.
class ViewMessageEvent : public QEvent {
public:
    static QEvent::Type eventType();

    ViewMessageEvent(unsigned message, quintptr wParam, quintptr lParam);

    unsigned message() const { return m_message; }
    quintptr wParam() const { return m_wParam; }
    quintptr lParam() const { return m_lParam; }

    qintptr result() const { return m_result; }
    void setResult(qintptr result) { m_result = result; }

private:
    unsigned m_message;
    quintptr m_wParam;
    quintptr m_lParam;
    qintptr m_result = 0;
};

// Delivers the message to `receiver` and returns its result once the
// receiver has handled it; 0 when there is no receiver or nobody answered.
qintptr sendViewMessage(QObject* receiver, unsigned message, quintptr wParam = 0, quintptr lParam = 0);

} // namespace platform
