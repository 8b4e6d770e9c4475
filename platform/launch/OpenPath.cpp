/*
 * Turns a path into at most one started process. openPath makes the path absolute, looks at it
 * with lstat, resolves it if it is a link, classifies the result and passes it to the launcher,
 * program or document branch. Each branch makes its checks, builds a StartRequest and hands it to
 * the caller's ProcessStarter; a refusal comes back as an OpenResult with a message for the user.
 * No state is kept between calls: the OpenRules passed down decide whether the trust check runs
 * and where applications may come from.
 */
#include "platform/launch/OpenPath.h"

#include "platform/paths/BytePath.h"

#include "platform/launch/DesktopEntry.h"
#include "platform/launch/ExecLine.h"
#include "platform/launch/MimeApps.h"
#include "platform/launch/ProgramTrust.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using bytepath::withoutTrailingSlash;

// Works on the text alone, so a link in the last place stays a link and callers can still lstat
// it. With the current folder /home/u, "a/b" becomes /home/u/a/b. An empty result means that no
// usable absolute path could be made.
QByteArray absolutePath(const QByteArray& path)
{
    // The system calls below take C strings, so a NUL byte would silently cut the path down to
    // another one.
    if (path.isEmpty() || path.contains('\0'))
        return {};
    if (path.startsWith('/'))
        return withoutTrailingSlash(path);
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer))
        return {};
    QByteArray cwd(buffer);
    // Only the root folder already ends in a slash; without the test its entries would become
    // "//name".
    if (!cwd.endsWith('/'))
        cwd += '/';
    return withoutTrailingSlash(cwd + path);
}


// The name for messages: UTF-8 where valid, replacement characters elsewhere.
QString displayName(const QByteArray& path)
{
    const QByteArray name = bytepath::baseName(path);
    return QString::fromUtf8(name.isEmpty() ? path : name);
}

QString quoted(const QString& name)
{
    return u'«' + name + u'»';
}

// Empty when realpath fails, which covers a missing target as well as a loop of links or a folder
// that may not be searched.
QByteArray resolvedTarget(const QByteArray& link)
{
    // With a null buffer realpath allocates the result itself, so it has to be released with
    // free().
    char* resolved = ::realpath(link.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray out(resolved);
    std::free(resolved);
    return out;
}

bool isDirectory(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Classifies a path that is not a symbolic link (or was resolved).
OpenKind classifyTarget(const QByteArray& target)
{
    struct stat st {};
    if (::stat(target.constData(), &st) != 0)
        return OpenKind::Missing;
    if (S_ISDIR(st.st_mode))
        return OpenKind::Folder;
    // Must come before the program test: an executable .desktop file whose first line is "#!"
    // passes both, and as a Program it would be executed itself instead of having its Exec line
    // read.
    if (isLauncherFile(target))
        return OpenKind::Launcher;
    if (isProgramFile(target))
        return OpenKind::Program;
    return OpenKind::Document;
}

OpenResult failure(const QString& message)
{
    return OpenResult{false, message};
}

// Whether the rules let `file` (resolved) start: always without a root or
// with AllowVisitorPrograms, else only when the visitor could not have
// written it.
bool mayStart(const QByteArray& file, const OpenRules& rules)
{
    if (!rules.guardsPrograms())
        return true;
    dev_t device = 0;
    // The pinned device wins over a fresh stat: if something were mounted over the root later, the
    // stat would report the new file system and its files would match it.
    if (rules.rootDevice) {
        device = *rules.rootDevice;
    } else {
        struct stat st {};
        if (::stat(rules.root.constData(), &st) != 0)
            return false;
        device = st.st_dev;
    }
    // Any answer but Trusted refuses, OutsideRoot included, so a link inside the root that leads
    // to a launcher elsewhere does not start while programs are guarded.
    return programTrust(bytepath::withoutTrailingSlash(rules.root), device, file) == ProgramTrust::Trusted;
}

OpenResult openLauncher(const QByteArray& launcher, const QString& name, const ProcessStarter& starter,
                        const OpenRules& rules)
{
    if (!mayStart(launcher, rules))
        return failure(visitorProgramMessage(name));
    // The launcher is only read, never executed; the permission serves as the mark that it may be
    // used to start something.
    if (::access(launcher.constData(), X_OK) != 0) {
        return failure(QStringLiteral("Файл запуска %1 не помечен как исполняемый, поэтому он не запущен.")
                           .arg(quoted(name)));
    }
    // isLauncherFile has already parsed this file, but kept nothing, and the file may have changed
    // since, so the result is checked again.
    const auto entry = DesktopEntry::read(launcher);
    if (!entry || !entry->isApplication())
        return failure(QStringLiteral("Файл запуска %1 не удалось прочитать.").arg(quoted(name)));
    if (entry->terminal) {
        return failure(QStringLiteral("Файл запуска %1 запускает программу в терминале, а терминал здесь недоступен.")
                           .arg(quoted(name)));
    }
    const auto arguments = splitExecLine(entry->exec);
    if (!arguments || arguments->isEmpty()) {
        return failure(QStringLiteral("В файле запуска %1 нет правильной команды запуска.").arg(quoted(name)));
    }
    // A relative Path= counts from the launcher's folder: for /srv/a/x.desktop, Path=bin gives
    // /srv/a/bin, and without Path= it is /srv/a.
    QByteArray workingDirectory = bytepath::parentPath(launcher);
    if (!entry->path.isEmpty()) {
        const QByteArray path = QFile::encodeName(entry->path);
        workingDirectory = path.startsWith('/') ? path : workingDirectory + '/' + path;
    }
    const QByteArray program = findProgram(arguments->first(), workingDirectory, rules.applicationSources());
    if (program.isEmpty()) {
        return failure(QStringLiteral("Программа %1 из файла запуска %2 не найдена.")
                           .arg(quoted(arguments->first()), quoted(name)));
    }
    // What it runs, where that lies inside the root, by the same rule: the
    // program (Exec=./game beside a game the visitor replaced) and the
    // files its arguments name (Exec=sh game.sh, Exec=wine game.exe).
    if (rules.guardsPrograms()) {
        const QByteArray root = bytepath::withoutTrailingSlash(rules.root);
        QList<QByteArray> run{program};
        // Starts at 1 because word 0 is the program, which findProgram has already turned into the
        // path at the head of the list.
        for (qsizetype i = 1; i < arguments->size(); ++i) {
            const QByteArray argument = QFile::encodeName(arguments->at(i));
            if (argument.isEmpty() || argument.startsWith('-'))
                continue;
            // Relative names are looked up where the started program would look for them: game.sh
            // with the working directory /srv/a is checked as /srv/a/game.sh.
            const QByteArray file = argument.startsWith('/') ? argument : workingDirectory + '/' + argument;
            struct stat st {};
            if (::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode))
                run << file;
        }
        for (const QByteArray& file : std::as_const(run)) {
            // Links are followed before the comparison with the root, so a name outside the root
            // that points into it is still checked. A file that cannot be resolved refuses the
            // start.
            const QByteArray resolved = resolvedTarget(file);
            if (resolved.isEmpty())
                return failure(visitorProgramMessage(displayName(file)));
            // The inside test has to come first: mayStart alone would refuse /usr/bin/sh as
            // OutsideRoot, and no launcher could use a system program.
            if (bytepath::isSameOrInside(resolved, root) && !mayStart(resolved, rules))
                return failure(visitorProgramMessage(displayName(resolved)));
        }
    }
    // The arguments leave out the program's own name; the starter supplies argv[0].
    StartRequest request{program, {}, workingDirectory};
    for (qsizetype i = 1; i < arguments->size(); ++i)
        request.arguments << QFile::encodeName(arguments->at(i));
    if (!starter(request))
        return failure(QStringLiteral("Не удалось запустить программу из файла запуска %1.").arg(quoted(name)));
    return OpenResult{true, {}};
}

// When a link was opened, the working directory is the folder of its target, so the program finds
// the files beside it, while messages still use the name the user saw.
OpenResult openProgram(const QByteArray& program, const QString& name, const ProcessStarter& starter,
                       const OpenRules& rules)
{
    if (!mayStart(program, rules))
        return failure(visitorProgramMessage(name));
    if (!starter(StartRequest{program, {}, bytepath::parentPath(program)}))
        return failure(QStringLiteral("Не удалось запустить программу %1.").arg(quoted(name)));
    return OpenResult{true, {}};
}

OpenResult openDocument(const QByteArray& document, const QString& name, const ProcessStarter& starter,
                        const OpenRules& rules)
{
    // Never a folder, whatever claims inode/directory.
    if (isDirectory(document))
        return OpenResult{};
    const DocumentApps& documentApps = rules.documentApps;
    const ApplicationSources sources = rules.applicationSources();
    const QMimeType type = mimeTypeForPath(document);
    const auto application = defaultApplication(type, documentApps, sources);
    // The lookup is repeated with a default DocumentApps in place of the administrator's list. A
    // hit there shows that an application exists and only the list ruled it out.
    if (!application) {
        // Say which it is: the administrator's list, or no application at all.
        if (documentApps.restricted() && defaultApplication(type, {}, sources)) {
            return failure(QStringLiteral("Документ %1 не открыт: администратор не разрешил программу "
                                          "для файлов этого типа.")
                               .arg(quoted(name)));
        }
        return failure(QStringLiteral("Не найдено приложение, чтобы открыть %1.").arg(quoted(name)));
    }
    const auto arguments = execArgumentsForFile(application->entry.exec, document);
    if (!arguments || arguments->isEmpty())
        return failure(QStringLiteral("Не найдено приложение, чтобы открыть %1.").arg(quoted(name)));
    QByteArray workingDirectory = bytepath::parentPath(document);
    if (!application->entry.path.isEmpty())
        workingDirectory = QFile::encodeName(application->entry.path);
    // The first word of the expanded Exec is dropped because application->program already stands
    // for it: "viewer /a/b.txt" passes on just /a/b.txt.
    const StartRequest request{application->program, arguments->mid(1), workingDirectory};
    if (!starter(request)) {
        const QString& appName = application->entry.name;
        return failure(appName.isEmpty()
                           ? QStringLiteral("Не удалось запустить приложение, чтобы открыть %1.").arg(quoted(name))
                           : QStringLiteral("Не удалось запустить приложение %1, чтобы открыть %2.")
                                 .arg(quoted(appName), quoted(name)));
    }
    return OpenResult{true, {}};
}

} // namespace

QString visitorProgramMessage(const QString& name)
{
    return QStringLiteral("Программа %1 не запущена: её мог изменить посетитель.").arg(quoted(name));
}

bool isProgramFile(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::access(path.constData(), X_OK) != 0)
        return false;
    // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the stat, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. A file that may be executed but
    // not read fails here and is not a program.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    char head[4] = {};
    ssize_t got = 0;
    // A read may return fewer bytes than asked, so it goes on until four are there or the file
    // ends. A file of just "#!" stops at two and still passes the last test.
    while (got < 4) {
        const ssize_t n = ::read(fd, head + got, static_cast<size_t>(4 - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got >= 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return true;
    return got >= 2 && head[0] == '#' && head[1] == '!';
}

bool isLauncherFile(const QByteArray& path)
{
    // The cheap name test spares other files the parse. It is case-sensitive, so "x.DESKTOP" is no
    // launcher.
    if (!bytepath::baseName(path).endsWith(".desktop"))
        return false;
    const auto entry = DesktopEntry::read(path);
    return entry && entry->isApplication();
}

OpenKind classifyForOpening(const QByteArray& path)
{
    const QByteArray absolute = absolutePath(path);
    // lstat sees the link itself, which is what separates DanglingLink from Missing; stat would
    // fail alike for both.
    struct stat lst {};
    if (absolute.isEmpty() || ::lstat(absolute.constData(), &lst) != 0)
        return OpenKind::Missing;
    if (!S_ISLNK(lst.st_mode))
        return classifyTarget(absolute);
    const QByteArray target = resolvedTarget(absolute);
    if (target.isEmpty())
        return OpenKind::DanglingLink;
    return classifyTarget(target);
}

OpenResult openPath(const QByteArray& path, const ProcessStarter& starter, const DocumentApps& documentApps)
{
    // The root stays empty, so this overload makes no trust check and takes applications from the
    // desktop's sources.
    OpenRules rules;
    rules.documentApps = documentApps;
    return openPath(path, starter, rules);
}

OpenResult openPath(const QByteArray& path, const ProcessStarter& starter, const OpenRules& rules)
{
    // Taken from the path as given, so messages about a link name the link and not its target.
    const QString name = displayName(path);
    const QByteArray absolute = absolutePath(path);
    struct stat lst {};
    if (absolute.isEmpty() || ::lstat(absolute.constData(), &lst) != 0)
        return failure(QStringLiteral("Объекта %1 больше нет.").arg(quoted(name)));
    QByteArray target = absolute;
    if (S_ISLNK(lst.st_mode)) {
        target = resolvedTarget(absolute);
        if (target.isEmpty())
            return failure(QStringLiteral("Ярлык %1 указывает на объект, которого больше нет.").arg(quoted(name)));
    }
    switch (classifyTarget(target)) {
    case OpenKind::Folder:
        return OpenResult{};
    case OpenKind::Launcher:
        return openLauncher(target, name, starter, rules);
    case OpenKind::Program:
        return openProgram(target, name, starter, rules);
    case OpenKind::Document:
        return openDocument(target, name, starter, rules);
    // classifyTarget does not return DanglingLink, as broken links were answered above; Missing
    // means the object vanished after the lstat.
    case OpenKind::DanglingLink:
    case OpenKind::Missing:
        break;
    }
    return failure(QStringLiteral("Объекта %1 больше нет.").arg(quoted(name)));
}

} // namespace platform
