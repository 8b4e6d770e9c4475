#pragma once

#include "platform/fileops/FileOperation.h"
#include "platform/namespace/ShellTypes.h"
#include "platform/verbs/VerbEnvironment.h"
#include "platform/verbs/VerbOutcome.h"

#include <QList>
#include <QString>

namespace platform {

constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

// Carries out one verb on the objects of a context menu. Every change on
// disk goes through the file operations (progress, questions, durability)
// and is announced through the environment's change sink.
class FileVerbs {
public:
    FileVerbs(const QList<VerbObject>& objects, const VerbEnvironment& environment);

    // S_OK done; S_FALSE partly done (something was skipped); a failure when
    // nothing was done: refused, declined, cancelled or impossible.
    HRESULT run(const QString& verb);

    // Pastes the clipboard's files into `folder`: copies them, or moves them
    // when they were cut (a completed move empties the clipboard). The
    // clipboard is read here, once.
    HRESULT pasteInto(const QByteArray& folder);

    // What the last run did (the file operation's request and result).
    const VerbOutcome& outcome() const { return m_outcome; }

private:
    HRESULT dispatch(const QString& verb);
    HRESULT open();
    HRESULT toClipboard(bool cut);
    HRESULT remove();
    HRESULT link();
    HRESULT undelete();
    HRESULT emptyTrash();
    HRESULT properties();

    HRESULT perform(FileOperationKind kind, const QList<QByteArray>& sources, const QByteArray& destination = {});
    QList<QByteArray> paths() const;
    bool ask(const QString& title, const QString& text) const;
    void tell(const QString& title, const QString& text) const;
    QWidget* owner() const;

    const QList<VerbObject>& m_objects;
    const VerbEnvironment& m_environment;
    VerbOutcome m_outcome;
};

} // namespace platform
