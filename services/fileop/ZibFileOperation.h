#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

enum TZibOperationType { otCopy, otDelete, otMove, otRename };

enum TZibShowOption {
    soAllowUndo,       // deleting moves to the Trash
    soFilesOnly,       // (no wildcards here: nothing to restrict)
    soNoConfirmation,  // no questions: deleting is not confirmed, name conflicts replace
    soNoConfirmMkDir,  // a missing destination folder is made without asking
    soNoErrorUI,       // errors skip the item without a message
    soRenameCollision, // name conflicts keep both (the copy gets a new name)
    soSilent,          // no progress window
    soSimpleProgress,  // (the progress window is simple already)
};
using TZibShowOptions = std::uint8_t;
constexpr TZibShowOptions ShowOption(TZibShowOption o) { return TZibShowOptions(1u << o); }

// What Execute did.
struct TZibFileOperationResult {
    bool Done = false;      // everything asked for was done
    bool Aborted = false;   // the user declined or cancelled
    QStringList Results;    // where each item that was done now lives
    QStringList Problems;   // one Russian sentence per item that was not
};

// A file operation described by properties: copy, move, delete or rename
// of SourceFiles, with a destination, a title and option flags. Execute
// carries it out through the platform's file operations (progress,
// questions, durability), announcing every change to both panes.
class TZibFileOperation : public QObject {
    Q_OBJECT
public:
    explicit TZibFileOperation(QObject* AOwner = nullptr);

    QString Destination;
    TZibOperationType Operation = otCopy;
    TZibShowOptions Options = 0;
    QString Title;

    const QStringList& SourceFiles() const { return FSourceFiles; }
    // Copies Value; the caller keeps its own list.
    void SetSourceFiles(const QStringList& Value) { FSourceFiles = Value; }

    // Copy and move put the sources into the folder Destination; delete
    // trashes them (soAllowUndo) or deletes them for good; rename gives the
    // one source the name Destination (a name, or a path in the source's
    // own folder). True when everything was done; LastResult says more.
    bool Execute(QWidget* Parent = nullptr);
    const TZibFileOperationResult& LastResult() const { return FLastResult; }

    // Test seam: the home Trash (empty: the user's).
    QByteArray HomeTrash;

private:
    bool Has(TZibShowOption Option) const { return (Options & ShowOption(Option)) != 0; }
    bool Refuse(const QString& Problem);

    QStringList FSourceFiles;
    TZibFileOperationResult FLastResult;
};
