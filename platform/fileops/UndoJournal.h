#pragma once

#include "platform/fileops/FileOperation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <vector>

namespace platform {

// What a window did with its files, newest last, so that a visitor can take
// a mistake back: a trash is restored, a move or a rename goes back, what a
// copy or a link made goes to the Trash, a new folder still empty is
// removed. Every step names the objects it made by path and identity
// (device, inode and status change time, as found right after): when one of them is no longer
// that object, or its old place has been taken since, the step is not taken
// back at all — nothing is changed on a guess. Deleting for good and
// emptying the Trash cannot be taken back and leave the journal as it is.
class UndoJournal {
public:
    struct Item {
        QByteArray before; // where it was (empty for a new folder)
        QByteArray after;  // what the operation made or moved it to
        dev_t device = 0;
        ino_t inode = 0;
        // A file's last status change: a file put in its place may reuse
        // the inode number at once, never the change time. (A folder's
        // changes with what is put in it; a folder is known by its inode.)
        bool folder = false;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
    };
    struct Step {
        FileOperationKind kind = FileOperationKind::Copy;
        QList<Item> items;
    };
    // How a step is taken back: the operations to run, in order, or why not.
    struct Plan {
        QList<FileOperationRequest> requests;
        QString refusal; // set: nothing is to run
    };

    // Notes what `request` did by its typed result (resultPaths with their
    // resultSources). An operation that did nothing notes nothing.
    void record(const FileOperationRequest& request, const FileOperationResult& result);
    // A rename or a new folder made outside the file operations.
    void recordRename(const QByteArray& from, const QByteArray& to);
    void recordNewFolder(const QByteArray& path);

    bool isEmpty() const { return m_steps.empty(); }
    const Step* last() const { return m_steps.empty() ? nullptr : &m_steps.back(); }
    // The plan that takes the last step back, checked against the disk now.
    Plan planUndo() const;
    // The last step has been taken back: it is forgotten, and the objects
    // it put back are known again by what they are now (moving an object
    // back changes its status), so the step before it can follow.
    void stepTakenBack();
    // Forgets the last step without taking it back.
    void dropLast();

    // How many steps are kept; older ones are forgotten.
    static constexpr std::size_t kMaxSteps = 32;

private:
    void push(Step step);

    std::vector<Step> m_steps;
};

// The caption the command shows for a step ("Отменить перемещение" …).
QString undoCaption(const UndoJournal::Step& step);

} // namespace platform
