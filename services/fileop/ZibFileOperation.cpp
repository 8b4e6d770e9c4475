/*
 * Runs a copy, move, delete or rename described by the component's properties and keeps the result
 * for the caller. Execute checks the properties, asks for confirmations the options do not waive,
 * and builds a request for the platform's file operation runner. Conflicts and errors met during
 * the run go to OptionInteraction, which answers from the options or falls back to dialogs. The
 * runner's outcome is then copied into FLastResult.
 */
#include "services/fileop/ZibFileOperation.h"

#include "platform/core/MessageBox.h"
#include "platform/fileops/FileNames.h"
#include "platform/fileops/FileOperationDialogs.h"
#include "shell/ShellChangeNotify.h"

#include <QFile>
#include <QWidget>

#include <sys/stat.h>

#include <climits>
#include <optional>

namespace {

using platform::FileOperationKind;
using platform::FileOperationOutcome;

// Answers what the options decide and asks the user the rest.
class OptionInteraction : public platform::FileOperationInteraction {
public:
    OptionInteraction(QWidget* parent, QObject* context) : m_dialogs(parent, context) { }

    // Left empty, each conflict goes to the dialogs.
    std::optional<platform::ConflictChoice> conflicts; // set: every conflict answered so
    bool skipErrors = false;
    bool deleteWhenTrashImpossible = false;

    platform::ConflictAnswer resolveConflict(const platform::FileConflict& conflict) override
    {
        return conflicts ? platform::ConflictAnswer{*conflicts, true} : m_dialogs.resolveConflict(conflict);
    }
    platform::ErrorAnswer resolveError(const platform::FileOperationError& error) override
    {
        // With skipErrors no error dialog appears: an error that can be skipped is skipped, and
        // one that cannot is answered with Cancel.
        if (skipErrors)
            return error.canSkip ? platform::ErrorAnswer{platform::ErrorChoice::Skip, true}
                                 : platform::ErrorAnswer{platform::ErrorChoice::Cancel, false};
        return m_dialogs.resolveError(error);
    }
    bool confirmDeleteForGood(const QByteArray& path, const QString& reason) override
    {
        // The dialog is shown only when the option has not already agreed.
        return deleteWhenTrashImpossible || m_dialogs.confirmDeleteForGood(path, reason);
    }

private:
    platform::DialogInteraction m_dialogs;
};

// stat follows symbolic links, so a link to a folder counts as one. A path that is missing or
// cannot be examined gives false.
bool isFolder(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TZibFileOperation::TZibFileOperation(QObject* AOwner)
    : QObject(AOwner)
{
}

// Records why the operation cannot run and returns false, so Execute can return its result
// directly. Aborted is not set: that is kept for a user's refusal or a cancelled run.
bool TZibFileOperation::Refuse(const QString& Problem)
{
    FLastResult.Problems.append(Problem);
    return false;
}

bool TZibFileOperation::Execute(QWidget* Parent)
{
    // Cleared first, so an early return does not leave results of the previous run.
    FLastResult = {};
    const QString title = Title.isEmpty() ? QStringLiteral("Операция с файлами") : Title;
    if (FSourceFiles.isEmpty())
        return Refuse(QStringLiteral("Не указано ни одного объекта."));

    platform::FileOperationRequest request;
    for (const QString& source : FSourceFiles)
        request.sources.append(QFile::encodeName(source));
    switch (Operation) {
    case otCopy:
    case otMove: {
        request.kind = Operation == otCopy ? FileOperationKind::Copy : FileOperationKind::Move;
        request.destination = QFile::encodeName(Destination);
        if (request.destination.isEmpty())
            return Refuse(QStringLiteral("Не указана папка назначения."));
        if (!isFolder(request.destination)) {
            // Either option is enough to create the folder without asking; the question is
            // evaluated only when both are absent.
            const bool make = Has(soNoConfirmMkDir) || Has(soNoConfirmation)
                || platform::MessageBox::question(Parent, title,
                                                  QStringLiteral("Папки «%1» нет. Создать её?").arg(Destination));
            if (!make) {
                FLastResult.Aborted = true;
                return false;
            }
            // Creates just the last folder of the path, so a missing parent makes it fail, as does
            // an existing file of that name. The mode 0777 is reduced by the process's umask.
            if (::mkdir(request.destination.constData(), 0777) != 0)
                return Refuse(QStringLiteral("Не удалось создать папку «%1».").arg(Destination));
            // The folder is made here, before the runner starts, so its creation has to be
            // announced here too.
            SHChangeNotifyRawPaths(platform::SHCNE_MKDIR, request.destination);
        }
        break;
    }
    case otDelete: {
        // soAllowUndo decides between the trash and permanent deletion, and the question below is
        // worded to match.
        request.kind = Has(soAllowUndo) ? FileOperationKind::Trash : FileOperationKind::Delete;
        if (!Has(soNoConfirmation)) {
            // A single object is named in the question; several are given only as a count.
            const QString what = FSourceFiles.size() == 1
                ? QStringLiteral("«%1»").arg(platform::filenames::displayName(platform::filenames::baseName(request.sources.first())))
                : QStringLiteral("эти объекты (%1)").arg(FSourceFiles.size());
            const QString question = Has(soAllowUndo) ? QStringLiteral("Переместить %1 в корзину?").arg(what)
                                                      : QStringLiteral("Удалить %1 навсегда?").arg(what);
            if (!platform::MessageBox::question(Parent, title, question)) {
                FLastResult.Aborted = true;
                return false;
            }
        }
        break;
    }
    case otRename: {
        // One new name cannot serve several objects, and an empty list was already refused above.
        if (FSourceFiles.size() != 1)
            return Refuse(QStringLiteral("Переименовать можно только один объект."));
        request.kind = FileOperationKind::Rename;
        const QByteArray target = QFile::encodeName(Destination);
        // A name, or a path in the source's own folder: renaming never moves.
        if (target.contains('/')
            && platform::filenames::parentPath(target) != platform::filenames::parentPath(request.sources.first()))
            return Refuse(QStringLiteral("Новое имя должно быть в той же папке."));
        // Only the last part of the path is passed on: for the source /a/x.txt, both y.txt and
        // /a/y.txt give y.txt, while /b/y.txt was refused above.
        request.newName = platform::filenames::baseName(target);
        break;
    }
    }

    // Decisions made in advance where the options say so; dialogs otherwise.
    QObject context;
    OptionInteraction interaction(Parent, &context);
    // soRenameCollision wins when both options are set, so existing files are kept instead of
    // replaced. With neither, the user is asked.
    if (Has(soRenameCollision))
        interaction.conflicts = platform::ConflictChoice::KeepBoth;
    else if (Has(soNoConfirmation))
        interaction.conflicts = platform::ConflictChoice::Replace;
    interaction.skipErrors = Has(soNoErrorUI);
    interaction.deleteWhenTrashImpossible = Has(soNoConfirmation);
    platform::DialogRunOptions options;
    options.changes = [](long event, const QByteArray& path1, const QByteArray& path2) {
        SHChangeNotifyRawPaths(event, path1, path2);
    };
    options.homeTrash = HomeTrash;
    // INT_MAX milliseconds is almost 25 days, so in practice the progress display never comes up.
    // Conflict and error questions are governed by the other options.
    if (Has(soSilent))
        options.progressDelayMs = INT_MAX;
    // Only the address is passed, so `interaction` must live until the run returns.
    options.interaction = &interaction;
    const platform::FileOperationResult result = platform::runFileOperationWithDialogs(Parent, request, options);

    // Any outcome other than these two leaves both flags false; the problems copied below then
    // tell what happened.
    FLastResult.Done = result.outcome == FileOperationOutcome::Done;
    FLastResult.Aborted = result.outcome == FileOperationOutcome::Cancelled;
    for (const QByteArray& path : result.resultPaths)
        FLastResult.Results.append(QFile::decodeName(path));
    for (const platform::FileOperationProblem& problem : result.problems)
        FLastResult.Problems.append(problem.message);
    return FLastResult.Done;
}
