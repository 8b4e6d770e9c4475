#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace platform {

// The application object the program's logic talks to: its title, the
// current hint (fed by the status tips of menus, buttons and context
// menus) with one hint handler, a way to run pending events, the default
// exception handler and a request to end before the main loop starts.
// One exists per process, created in main() after the QApplication.
class Application : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    static Application* instance();

    QString title() const;
    void setTitle(const QString& title);

    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    // Called after every hint change; empty = no handler.
    void setHintHandler(std::function<void()> handler) { m_hintHandler = std::move(handler); }

    void processMessages();

    // The default exception handler: shows the exception's message.
    void showException(const std::exception& error);

    // Asks the program to end with `exitCode` instead of entering its main loop.
    void terminate(int exitCode);
    bool terminated() const { return m_terminated; }
    int exitCode() const { return m_exitCode; }
    void clearTerminationRequest() { m_terminated = false; m_exitCode = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_title;
    QString m_hint;
    std::function<void()> m_hintHandler;
    bool m_terminated = false;
    int m_exitCode = 0;
};

} // namespace platform
