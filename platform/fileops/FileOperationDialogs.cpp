/*
 * Runs a file operation on its own thread while the GUI thread waits for it and keeps handling
 * events, so that questions from the operation can be answered. The wait has two stages: a loop
 * without a window, then, once the delay has passed, a modal progress dialog driven by a timer.
 * Both stages also deliver the recorded changes on the GUI thread. DialogInteraction links the two
 * threads, holding the operation still until its dialog returns.
 */
#include "platform/fileops/FileOperationDialogs.h"

#include "platform/core/MessageBox.h"
#include "platform/fileops/ConflictDialog.h"
#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationRunner.h"
#include "platform/fileops/ProgressDialog.h"
#include "platform/paths/RootHandle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace platform {
namespace {

// Must not be called from the thread `context` lives in: a blocking queued call would then wait
// for itself. Capturing locals by reference works because the caller stays blocked until `ask` has
// returned.
template <typename Result, typename Ask>
Result onGuiThread(QObject* context, Ask&& ask)
{
    Result result{};
    QMetaObject::invokeMethod(context, [&] { result = ask(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

ConflictAnswer DialogInteraction::resolveConflict(const FileConflict& conflict)
{
    return onGuiThread<ConflictAnswer>(m_context, [&] { return ConflictDialog::ask(m_parent, conflict); });
}

ErrorAnswer DialogInteraction::resolveError(const FileOperationError& error)
{
    return onGuiThread<ErrorAnswer>(m_context, [&] { return ErrorDialog::ask(m_parent, error); });
}

bool DialogInteraction::confirmDeleteForGood(const QByteArray& path, const QString& reason)
{
    return onGuiThread<bool>(m_context, [&] {
        // Both texts go in with one arg() call, so a name that itself contains "%2" is not filled
        // with the reason.
        return MessageBox::question(
            m_parent, QStringLiteral("Удаление"),
            QStringLiteral("Невозможно переместить «%1» в корзину: %2.\nУдалить безвозвратно?")
                .arg(filenames::displayName(filenames::baseName(path)), reason));
    });
}

FileOperationResult runFileOperationWithDialogs(QWidget* parent, const FileOperationRequest& request,
                                                const DialogRunOptions& options)
{
    FileOperationRunner runner(request);
    runner.setChangeSink(options.changes);
    if (options.fileSystem)
        runner.setFileSystem(options.fileSystem);
    runner.setHomeTrash(options.homeTrash);
    // Created here so that the queued questions run on the calling thread. It is destroyed before
    // `runner`, so the operation must have ended by the time this function returns.
    QObject context;
    DialogInteraction dialogs(parent, &context);
    runner.start(options.interaction ? *options.interaction : dialogs);

    QElapsedTimer clock;
    clock.start();
    // A short operation ends without any window; meanwhile the questions it
    // asks still get answered, and user input waits.
    while (!runner.isFinished() && clock.elapsed() < options.progressDelayMs) {
        // Excluded input is held back, not lost. A question's dialog runs inside this call, and
        // the time spent answering it counts towards the delay.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        runner.waitFor(10);
        runner.deliverChanges();
    }
    if (!runner.isFinished()) {
        ProgressDialog dialog(parent, [&runner] { runner.cancelFlag().cancel(); });
        QList<QByteArray> roots{request.allowedRoot};
        if (request.rootHandle)
            roots = {request.rootHandle->path(), request.rootHandle->resolvedPath(), request.allowedRoot};
        dialog.setPlaces(request.destination, roots);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            runner.deliverChanges();
            dialog.showProgress(runner.progress(), clock.elapsed());
            if (runner.isFinished())
                dialog.finish();
        });
        // Fills the dialog before it opens, as the first tick comes only 100 ms later.
        dialog.showProgress(runner.progress(), clock.elapsed());
        tick.start(100);
        dialog.exec();
    }
    return runner.wait();
}

} // namespace platform
