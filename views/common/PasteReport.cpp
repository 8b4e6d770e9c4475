/*
 * Translates a verb's typed outcome into the operation flags and source file names that a pane
 * reports. The paste and drop entry points differ in their starting flags and share one routine
 * for the rest.
 */
#include "views/common/PasteReport.h"

#include <QFile>

bool ArrivalReport(const platform::VerbOutcome& Outcome, TZibShellOperations First, TZibShellOperations& Operations,
                   QStringList& Files)
{
    // Both outputs are cleared before the first exit, so a false result never leaves a caller's
    // earlier values in them.
    Operations = 0;
    Files.clear();
    if (!Outcome.changedFiles())
        return false;
    using Kind = platform::FileOperationKind;
    Operations = First;
    // A paste that moved files ends as sopPaste, sopAdd and sopMove together.
    if (Outcome.kind == Kind::Move || Outcome.kind == Kind::Trash)
        Operations |= Operation(sopMove);
    else if (Outcome.kind == Kind::Copy)
        Operations |= Operation(sopCopy);
    // Each object made names where it came from, in the order asked.
    for (const QByteArray& source : Outcome.operation.resultSources)
        Files.append(QFile::decodeName(source));
    return true;
}

bool PasteReport(const platform::VerbOutcome& Outcome, TZibShellOperations& Operations, QStringList& Files)
{
    if (Outcome.verb != u"paste") {
        Operations = 0;
        Files.clear();
        return false;
    }
    return ArrivalReport(Outcome, Operation(sopPaste) | Operation(sopAdd), Operations, Files);
}

bool DropReport(const platform::VerbOutcome& Outcome, TZibShellOperations& Operations, QStringList& Files)
{
    return ArrivalReport(Outcome, Operation(sopDrop), Operations, Files);
}
