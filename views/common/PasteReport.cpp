#include "views/common/PasteReport.h"

#include <QFile>

bool PasteReport(const platform::VerbOutcome& Outcome, TZibShellOperations& Operations, QStringList& Files)
{
    Operations = 0;
    Files.clear();
    if (Outcome.verb != u"paste" || !Outcome.changedFiles())
        return false;
    const bool moved = Outcome.kind == platform::FileOperationKind::Move;
    Operations = Operation(sopPaste) | Operation(sopAdd) | (moved ? Operation(sopMove) : Operation(sopCopy));
    for (const QByteArray& source : Outcome.sources)
        Files.append(QFile::decodeName(source));
    return true;
}
