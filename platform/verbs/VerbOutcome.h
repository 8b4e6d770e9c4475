#pragma once

#include "platform/fileops/FileOperation.h"
#include "platform/namespace/ShellTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// What a verb did, as its caller needs to report it: the verb's code and,
// when it ran a file operation (paste, delete, link, undelete, empty), the
// operation it asked for and the typed result it got back — so that no one
// above has to guess from the file system what happened.
struct VerbOutcome {
    QString verb;                // the verb that ran; empty: none did
    HRESULT result = E_FAIL;
    bool operationRan = false;   // the fields below describe a file operation
    FileOperationKind kind = FileOperationKind::Copy;
    QList<QByteArray> sources;   // the objects the operation was given
    QByteArray destination;      // its destination folder, where it has one
    FileOperationResult operation;

    // A file operation ran and did at least part of what it was asked.
    bool changedFiles() const
    {
        return operationRan
            && (operation.outcome == FileOperationOutcome::Done || !operation.resultPaths.isEmpty());
    }
};

} // namespace platform
