/*
 * Shows message boxes, or answers them without a user. The four convenience functions build a
 * Request and pass it to show, which tries three ways in order: the installed presenter, a line on
 * standard error, and a real QMessageBox. The presenter thus wins even when the environment asks
 * for automatic dismissal.
 */
#include "platform/core/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTextBoundaryFinder>

#include <cstdio>

namespace platform {
namespace {

bool autoDismiss()
{
    // Only the exact value "1" counts, and it is read afresh on each call.
    return qEnvironmentVariable("ZAVEL_AUTO_DISMISS_DIALOGS") == QLatin1String("1");
}

const char* kindName(MessageBox::Kind kind)
{
    switch (kind) {
    case MessageBox::Kind::Information: return "information";
    case MessageBox::Kind::Warning: return "warning";
    case MessageBox::Kind::Error: return "error";
    case MessageBox::Kind::Question: return "question";
    }
    // Reached only by a value outside the enumeration.
    return "message";
}

MessageBox::Button showDialog(QWidget* parent, const MessageBox::Request& request)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (request.kind) {
    case MessageBox::Kind::Information: icon = QMessageBox::Information; break;
    case MessageBox::Kind::Warning: icon = QMessageBox::Warning; break;
    case MessageBox::Kind::Error: icon = QMessageBox::Critical; break;
    case MessageBox::Kind::Question: icon = QMessageBox::Question; break;
    }
    const auto buttons = request.askYesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
    QMessageBox box(icon, request.title, withBreakableRuns(request.text), buttons, parent);
    // Keeps markup characters in a file name or message from being interpreted as rich text.
    box.setTextFormat(Qt::PlainText);
    if (request.askYesNo) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    }
    const int answer = box.exec();
    if (!request.askYesNo)
        return MessageBox::Button::Ok;
    // Anything but Yes, closing the box included, counts as No.
    return answer == QMessageBox::Yes ? MessageBox::Button::Yes : MessageBox::Button::No;
}

} // namespace

QString withBreakableRuns(const QString& text, int maxRun)
{
    constexpr QChar kZeroWidthSpace(0x200B);
    QString result;
    // Room for the text and its breaks; qMax keeps a maxRun of 0 from dividing by zero.
    result.reserve(text.size() + text.size() / qMax(maxRun, 1));
    // Steps by grapheme cluster, so a break never splits a surrogate pair or parts a letter from
    // its combining marks.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int run = 0;
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        // A zero-width space already in the text restarts the count like a blank, so processing
        // the result again with the same limit adds nothing.
        const bool breaks = cluster.front().isSpace() || cluster.front() == kZeroWidthSpace;
        if (breaks) {
            // The break goes in only when another cluster follows a full run. With maxRun 3,
            // "abcdefg" becomes "abc", "def" and "g" with two breaks, while "abc" gets none.
            run = 0;
        } else if (run == maxRun) {
            result.append(kZeroWidthSpace);
            run = 1;
        } else {
            ++run;
        }
        result.append(cluster);
        start = end;
    }
    return result;
}

MessageBox::Presenter& MessageBox::presenter()
{
    // One presenter for the whole program, created empty on first use; ScopedPresenter swaps it
    // through this reference.
    static Presenter current;
    return current;
}

MessageBox::Button MessageBox::show(QWidget* parent, const Request& request)
{
    if (const Presenter& p = presenter())
        return p(request);
    // Without an application object no widget can be created, so the text is printed here too.
    if (autoDismiss() || !qApp) {
        std::fprintf(stderr, "[%s] %s: %s\n", kindName(request.kind),
                     request.title.toLocal8Bit().constData(), request.text.toLocal8Bit().constData());
        // A question is declined when nobody can answer, so question() returns false.
        return request.askYesNo ? Button::No : Button::Ok;
    }
    return showDialog(parent, request);
}

void MessageBox::information(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Kind::Information, title, text, false});
}

void MessageBox::warning(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Kind::Warning, title, text, false});
}

void MessageBox::error(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Kind::Error, title, text, false});
}

bool MessageBox::question(QWidget* parent, const QString& title, const QString& text)
{
    return show(parent, {Kind::Question, title, text, true}) == Button::Yes;
}

} // namespace platform
