/*
 * Puts the conflicts and errors of a file operation to the user in modal message boxes and turns
 * the pressed button into an answer value. An environment switch can stand in for either box,
 * printing the text and answering Cancel. Otherwise the box is built, run with exec(), and its
 * clicked button compared with the pointers kept from addButton. An answer starts out as Cancel,
 * so a result matching no other button is never taken as leave to go on. Both functions show
 * widgets and so belong on the GUI thread.
 */
#include "platform/fileops/ConflictDialog.h"

#include "platform/core/MessageBox.h"
#include "platform/fileops/FileNames.h"
#include "platform/fileops/ProgressText.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace platform {
namespace {

// Only the exact value 1 counts, and it is read anew at each question.
bool autoDismiss()
{
    return qEnvironmentVariable("ZAVEL_AUTO_DISMISS_DIALOGS") == QLatin1String("1");
}

// `modified` is in seconds since the epoch and comes out in local time. `size` is ignored for a
// folder, giving for example "папка, изменена 05.03.2024 14:07".
QString describe(bool folder, qint64 size, qint64 modified)
{
    const QString when = QLocale(QLocale::Russian)
                             .toString(QDateTime::fromSecsSinceEpoch(modified), QStringLiteral("dd.MM.yyyy HH:mm"));
    if (folder)
        return QStringLiteral("папка, изменена %1").arg(when);
    return QStringLiteral("%1, изменён %2").arg(progresstext::size(size), when);
}

} // namespace

ConflictAnswer ConflictDialog::ask(QWidget* parent, const FileConflict& conflict)
{
    const QString name = filenames::displayName(filenames::baseName(conflict.target));
    const QString text = QStringLiteral("В папке назначения уже есть объект «%1».").arg(name);
    if (autoDismiss()) {
        std::fprintf(stderr, "[question] %s: Отмена\n", text.toLocal8Bit().constData());
        return {ConflictChoice::Cancel, false};
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Замена объекта"), withBreakableRuns(text),
                    QMessageBox::NoButton, parent);
    // Without this Qt would guess the format, and a file name holding tags could be rendered as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral("Существующий: %1\nНовый: %2")
                               .arg(describe(conflict.targetIsFolder, conflict.targetSize, conflict.targetModified),
                                    describe(conflict.sourceIsFolder, conflict.sourceSize, conflict.sourceModified)));
    QPushButton* replace = box.addButton(QStringLiteral("Заменить"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("Пропустить"), QMessageBox::RejectRole);
    QPushButton* keepBoth = box.addButton(QStringLiteral("Оставить оба"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::DestructiveRole);
    replace->setObjectName(QStringLiteral("replace"));
    skip->setObjectName(QStringLiteral("skip"));
    keepBoth->setObjectName(QStringLiteral("keepBoth"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Skip holds the only RejectRole, so Qt would otherwise take it for the Escape button, and
    // closing the box would skip the item instead of cancelling.
    box.setEscapeButton(cancel);
    // Enter on an untouched box leaves the existing object alone.
    box.setDefaultButton(skip);
    auto* all = new QCheckBox(QStringLiteral("Применить ко всем"), &box);
    all->setObjectName(QStringLiteral("applyToAll"));
    box.setCheckBox(all);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    ConflictAnswer answer{ConflictChoice::Cancel, all->isChecked()};
    if (clicked == replace)
        answer.choice = ConflictChoice::Replace;
    else if (clicked == skip)
        answer.choice = ConflictChoice::Skip;
    else if (clicked == keepBoth)
        answer.choice = ConflictChoice::KeepBoth;
    return answer;
}

ErrorAnswer ErrorDialog::ask(QWidget* parent, const FileOperationError& error)
{
    if (autoDismiss()) {
        std::fprintf(stderr, "[error] %s: Отмена\n", error.message.toLocal8Bit().constData());
        return {ErrorChoice::Cancel, false};
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ошибка"), withBreakableRuns(error.message),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* retry = error.canRetry ? box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole) : nullptr;
    QPushButton* skip = error.canSkip ? box.addButton(QStringLiteral("Пропустить"), QMessageBox::ActionRole) : nullptr;
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    if (retry)
        retry->setObjectName(QStringLiteral("retry"));
    if (skip)
        skip->setObjectName(QStringLiteral("skip"));
    cancel->setObjectName(QStringLiteral("cancel"));
    box.setEscapeButton(cancel);
    QCheckBox* all = nullptr;
    // Applying to all concerns skipping, so without a Skip button there is nothing to tick and
    // applyToAll stays false.
    if (skip) {
        all = new QCheckBox(QStringLiteral("Применить ко всем"), &box);
        all->setObjectName(QStringLiteral("applyToAll"));
        box.setCheckBox(all);
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    ErrorAnswer answer{ErrorChoice::Cancel, all && all->isChecked()};
    // The null test comes first because clickedButton() may itself be null, which would otherwise
    // match a button that was not added.
    if (retry && clicked == retry)
        answer.choice = ErrorChoice::Retry;
    else if (skip && clicked == skip)
        answer.choice = ErrorChoice::Skip;
    return answer;
}

} // namespace platform
