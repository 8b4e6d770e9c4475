#include "platform/verbs/UndoCommand.h"

#include "platform/core/MessageBox.h"
#include "platform/fileops/FileOperationDialogs.h"
#include "platform/fileops/UndoJournal.h"

namespace platform {

bool undoLastOperation(const VerbEnvironment& environment)
{
    const QString title = QStringLiteral("Отмена");
    const std::shared_ptr<UndoJournal> journal = environment.undo;
    if (!journal || journal->isEmpty()) {
        MessageBox::information(environment.owner.data(), title, QStringLiteral("Отменять нечего."));
        return false;
    }
    if (!environment.rootPin.holds()) {
        MessageBox::error(environment.owner.data(), title, environment.rootPin.unavailableMessage());
        return false;
    }
    const UndoJournal::Plan plan = journal->planUndo();
    if (!plan.refusal.isEmpty()) {
        // The disk is no longer as the step left it: the step can never be
        // taken back, and the ones before it may still be.
        journal->dropLast();
        MessageBox::warning(environment.owner.data(), title, plan.refusal);
        return false;
    }
    DialogRunOptions options;
    options.changes = environment.changes;
    options.fileSystem = environment.fileSystem;
    options.homeTrash = environment.homeTrash;
    options.progressDelayMs = environment.progressDelayMs;
    bool done = true;
    for (FileOperationRequest request : plan.requests) {
        request.allowedRoot = environment.allowedRoot;
        request.rootHandle = environment.rootHandle;
        const FileOperationResult result = runFileOperationWithDialogs(environment.owner.data(), request, options);
        if (result.outcome != FileOperationOutcome::Done) {
            done = false;
            break;
        }
    }
    if (done) {
        journal->stepTakenBack();
        return true;
    }
    // Part of it went back; what is left can no longer be taken back as one
    // step. The operations said what failed.
    journal->dropLast();
    return false;
}

} // namespace platform
