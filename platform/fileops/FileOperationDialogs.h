#pragma once

#include "platform/fileops/ChangeEvents.h"
#include "platform/fileops/FileOperation.h"

#include <memory>

class QObject;
class QWidget;

namespace platform {

class FileSystem;

// Asks the user: each question from the operation's thread is handed to
// the GUI thread (through `context`, which lives there) and waited for.
class DialogInteraction : public FileOperationInteraction {
public:
    DialogInteraction(QWidget* parent, QObject* context) : m_parent(parent), m_context(context) { }

    ConflictAnswer resolveConflict(const FileConflict& conflict) override;
    ErrorAnswer resolveError(const FileOperationError& error) override;
    bool confirmDeleteForGood(const QByteArray& path, const QString& reason) override;

private:
    QWidget* m_parent;
    QObject* m_context;
};

struct DialogRunOptions {
    ChangeSink changes;                       // the change registry's entry; may be empty
    std::shared_ptr<FileSystem> fileSystem;   // tests only
    QByteArray homeTrash;                     // tests only
    int progressDelayMs = 500;                // a very large value: no progress window
    FileOperationInteraction* interaction = nullptr; // decisions made in advance; null: dialogs ask
};

// Runs `request` on its own thread while the caller waits: user input is
// held back, a modal progress dialog appears when it outlasts
// `progressDelayMs`, conflicts and errors are asked in dialogs. Must be
// called on the GUI thread; returns when the operation has ended and every
// change has been delivered.
FileOperationResult runFileOperationWithDialogs(QWidget* parent, const FileOperationRequest& request,
                                                const DialogRunOptions& options = {});

} // namespace platform
