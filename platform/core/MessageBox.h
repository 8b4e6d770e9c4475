#pragma once

#include "platform/core/ScopedPresenter.h"

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// The application's message boxes. Every box the program shows goes
// through here, so that headless runs and tests can answer them:
// - a presenter installed with ScopedMessagePresenter answers instead of a dialog;
// - with ZAVEL_AUTO_DISMISS_DIALOGS=1 in the environment the text goes to
//   standard error and the default button is taken (for scripted runs).
class MessageBox {
public:
    enum class Kind { Information, Warning, Error, Question };
    enum class Button { Ok, Cancel, Yes, No };

    struct Request {
        Kind kind;
        QString title;
        QString text;
        bool askYesNo; // Yes/No buttons instead of OK
    };
    using Presenter = std::function<Button(const Request&)>;

    static void information(QWidget* parent, const QString& title, const QString& text);
    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void error(QWidget* parent, const QString& title, const QString& text);
    static bool question(QWidget* parent, const QString& title, const QString& text); // true on Yes

    static Button show(QWidget* parent, const Request& request);

private:
    template <class Host>
    friend class ScopedPresenter;
    static Presenter& presenter();
};

// The text as a message box displays it: a zero-width space (U+200B) after
// every `maxRun` characters (grapheme clusters) of a run without spaces,
// so that a long file name wraps inside the box instead of running out of
// it. Only the displayed text gets them; what presenters receive and what
// ZAVEL_AUTO_DISMISS_DIALOGS prints is the text as given.
QString withBreakableRuns(const QString& text, int maxRun = 40);

// Routes message boxes to `presenter` for its lifetime, then restores the previous one.
using ScopedMessagePresenter = ScopedPresenter<MessageBox>;

} // namespace platform
