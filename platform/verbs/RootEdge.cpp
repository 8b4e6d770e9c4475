/*
 * Compares object paths with the environment's allowed root and words the messages for what is
 * refused. Nothing here shows a message: a caller runs one of the two checks and passes names to
 * the matching message function. With an empty allowed root both checks return before any path is
 * looked at.
 */
#include "platform/verbs/RootEdge.h"

#include "platform/fileops/FileNames.h"

#include <QFile>

namespace platform {

namespace {

constexpr int kNamesShown = 10;

} // namespace

QStringList objectsOutsideRoot(const VerbEnvironment& environment, const QList<QByteArray>& sources)
{
    QStringList outside;
    if (environment.allowedRoot.isEmpty())
        return outside;
    for (const QByteArray& source : sources) {
        if (!filenames::liesBelow(source, environment.allowedRoot))
            outside.append(QFile::decodeName(source));
    }
    return outside;
}

QString outsideRootMessage(const QStringList& names)
{
    // At most ten names are listed, one to a line, and a last line counts the rest: 13 names give
    // ten lines and a remainder of 3.
    QString list = names.mid(0, kNamesShown).join(u'\n');
    if (names.size() > kNamesShown)
        list += QStringLiteral("\n… и ещё %1").arg(names.size() - kNamesShown);
    return QStringLiteral("Эти объекты лежат вне разрешённой папки, поэтому ничего не скопировано и не перемещено:\n%1")
        .arg(list);
}

bool leadsOutsideRoot(const VerbEnvironment& environment, const QByteArray& path)
{
    if (environment.allowedRoot.isEmpty())
        return false;
    const QByteArray target = filenames::resolvedPath(path);
    return !target.isEmpty() && !filenames::isSameOrInside(target, environment.allowedRoot);
}

QString leadsOutsideRootMessage(const QString& name)
{
    return QStringLiteral("Ярлык «%1» ведёт за пределы разрешённой папки, поэтому он не открыт.").arg(name);
}

} // namespace platform
