// zavel-ns verbs PATH…: the commands the context menu offers for objects of
// one folder. zavel-ns open PATH: runs an object's default command.
// zavel-ns clip: the files on the clipboard.
#include "app/ns/NsCommand.h"
#include "platform/clipboard/FileMimeData.h"
#include "platform/launch/OpenPath.h"
#include "platform/verbs/ContextMenu.h"
#include "shell/ShellScout.h"

#include <QFile>
#include <QGuiApplication>

namespace zavelns {
namespace {

// The folder and relative items of `paths`; false (with a message) when a
// path names nothing or the paths are not all in one folder.
bool itemsOfOneFolder(const QStringList& paths, std::shared_ptr<platform::ShellFolder>& folder,
                      std::vector<IdListPtr>& items, CommandStreams& io)
{
    // Null until the first path sets it; the later paths are compared with it. The caller must
    // pass at least one path, as runVerbs() does, because the list is read after the loop.
    IdListPtr folderList;
    for (const QString& path : paths) {
        const IdListPtr absolute = PathToPidl(nullptr, path);
        // A list without items is the desktop itself. It has no parent to be an item of, so it is
        // refused like a path that names nothing.
        if (!absolute || GetPidlItemCount(absolute.get()) == 0) {
            io.err << "zavel-ns: no such object: " << path << '\n';
            return false;
        }
        // The last item is the object and the items before it are its folder: of 4 items, the
        // first 3 form the parent and the one at index 3 goes into the result.
        const unsigned count = GetPidlItemCount(absolute.get());
        IdListPtr parent = platform::idlist::prefix(absolute.get(), count - 1);
        if (!folderList)
            folderList = std::move(parent);
        else if (!SameIDList(folderList.get(), parent.get())) {
            io.err << "zavel-ns: the objects are not in one folder: " << path << '\n';
            return false;
        }
        items.push_back(GetPidlItem(absolute.get(), count - 1));
    }
    // A parent without items is the desktop, which the engine hands out directly; other folders
    // are bound from it. A bind that reports success but leaves the folder empty counts as a
    // failure, so true means there is a folder to use.
    if (GetPidlItemCount(folderList.get()) == 0)
        folder = ShellEngine::current()->desktop();
    else if (platform::FAILED(ShellDesktop()->bindToObject(folderList.get(), folder)) || !folder) {
        io.err << "zavel-ns: cannot open the folder of " << paths.first() << '\n';
        return false;
    }
    return true;
}

int runVerbs(const QStringList& arguments, CommandStreams& io)
{
    // This command has no options, so a leading "--" gets the usage instead of being looked up as
    // a path.
    if (arguments.isEmpty() || arguments.first().startsWith(u"--"))
        return usageError(io, QStringLiteral("verbs"));
    std::shared_ptr<platform::ShellFolder> folder;
    std::vector<IdListPtr> items;
    // The reason is already on the error stream; fail() would print a second message.
    if (!itemsOfOneFolder(arguments, folder, items, io))
        return kExitError;
    // Plain pointers to lists that `items` owns, so `items` has to live as long as they are used.
    std::vector<const platform::IdList*> objects;
    for (const IdListPtr& item : items)
        objects.push_back(item.get());
    std::unique_ptr<platform::ContextMenu> menu;
    if (platform::FAILED(platform::ContextMenu::create(folder, objects, {}, menu)))
        return fail(io, QStringLiteral("zavel-ns: these objects offer no commands"));
    // Counted by index because defaultCommand() is a position in the same list. The comparison is
    // made as int, so a negative position would mark no line as default.
    for (std::size_t i = 0; i < menu->commands().size(); ++i) {
        const platform::ContextMenu::Command& command = menu->commands()[i];
        io.out << command.verb << '\t' << command.caption << '\t'
               << (static_cast<int>(i) == menu->defaultCommand() ? "default" : "-") << '\n';
    }
    return kExitOk;
}

// Why `open` of `path` cannot start anything, in Russian; empty when the
// file itself has to be tried. The explorer says nothing for a folder (its
// panes enter it); on the command line silence would hide the reason.
QString whyNotOpenable(const QString& path)
{
    // The kinds that break out, a program, a launcher and a document, give the empty string, which
    // tells runOpen() to go on and try the file.
    switch (platform::classifyForOpening(QFile::encodeName(path))) {
    case platform::OpenKind::Folder:
        return QStringLiteral("«%1» — папка; папки открываются в окне проводника, программам они не передаются.")
            .arg(path);
    case platform::OpenKind::DanglingLink:
        return QStringLiteral("Ярлык «%1» указывает на объект, которого больше нет.").arg(path);
    case platform::OpenKind::Missing:
        return QStringLiteral("Объекта «%1» нет.").arg(path);
    case platform::OpenKind::Program:
    case platform::OpenKind::Launcher:
    case platform::OpenKind::Document:
        break;
    }
    return {};
}

int runOpen(const QStringList& arguments, CommandStreams& io)
{
    if (arguments.size() != 1)
        return usageError(io, QStringLiteral("open"));
    const QString& target = arguments.first();
    // Asked before the scout exists, so a folder, a dangling link or a missing object gets its own
    // reason. The status is 1, which here means nothing was started; a wrong number of arguments
    // gives 2.
    if (const QString why = whyNotOpenable(target); !why.isEmpty()) {
        io.err << "zavel-ns: " << why << '\n';
        return 1;
    }
    try {
        TShellScout scout;
        scout.SetObjectName(target);
        // Only objects of the file system: anything else would need the
        // program's windows (restoring from the Trash asks questions).
        if (scout.Folder().isEmpty()
            || !(scout.GetAttributes(platform::SFGAO_FILESYSTEM) & platform::SFGAO_FILESYSTEM)) {
            io.err << "zavel-ns: " << QStringLiteral("«%1» — не файл; открываются только файлы.").arg(target) << '\n';
            return 1;
        }
        // Tells the end of the function that a reason has been printed, so the general message is
        // not added to it.
        bool said = false;
        platform::VerbEnvironment& verbs = ShellEngine::current()->verbEnvironment();
        verbs.open = [&io, &said](const QByteArray& path, QString& message) {
            // The text and the outcome are handled apart: a message is printed even when something
            // was started, and only `started` decides what the handler returns.
            const platform::OpenResult result = platform::openPath(path);
            if (!result.message.isEmpty()) {
                io.err << "zavel-ns: " << result.message << '\n';
                said = true;
            }
            message.clear(); // said here already
            return result.started;
        };
        // The empty verb asks for the object's default command.
        if (scout.ExecuteVerb(QString()))
            return kExitOk;
        if (!said)
            io.err << "zavel-ns: " << QStringLiteral("«%1» не открыт: ничего не запущено.").arg(target) << '\n';
        return 1;
    } catch (const EShellScoutError& error) {
        // Not passed to fail(), which would return 2: an engine error is one more way for the file
        // not to open, and those give 1.
        io.err << "zavel-ns: " << QStringLiteral("«%1» не открыт: %2").arg(target, error.Message()) << '\n';
        return 1;
    }
}

int runClip(const QStringList& arguments, CommandStreams& io)
{
    if (!arguments.isEmpty())
        return usageError(io, QStringLiteral("clip"));
    // The clipboard belongs to the GUI application object. The cast gives null for a plain
    // QCoreApplication and also when there is no application at all.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fail(io, QStringLiteral("zavel-ns: the clipboard needs a display (DISPLAY or WAYLAND_DISPLAY)"));
    const platform::filemime::Contents contents = platform::fileclipboard::contents();
    // This line comes even when there are no local files, so a reader can always take the first
    // line as the mode and the rest as paths.
    io.out << (contents.cut ? "cut" : "copy") << '\n';
    // The paths below go to stdout without passing through this stream, so its buffer is emptied
    // first; otherwise the mode could come out after them.
    io.out.flush();
    for (const QByteArray& path : contents.localPaths) {
        // Paths are raw bytes and need not be valid text, so they are written as they are, without
        // the conversion a text stream would make.
        std::fwrite(path.constData(), 1, static_cast<std::size_t>(path.size()), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return kExitOk;
}

// The second line of the summary is indented by hand to match printUsage(): 2 spaces, 24
// characters of usage and 1 space put the summary at column 27.
const CommandRegistration verbsRegistration(QStringLiteral("verbs"), QStringLiteral("verbs PATH…"),
                                            QStringLiteral("the commands offered for objects of one folder:\n"
                                                           "                           verb, caption, default or -"),
                                            &runVerbs);
const CommandRegistration openRegistration(QStringLiteral("open"), QStringLiteral("open PATH"),
                                           QStringLiteral("run a file's default command (exit 1 when it did not run)"),
                                           &runOpen);
const CommandRegistration clipRegistration(QStringLiteral("clip"), QStringLiteral("clip"),
                                           QStringLiteral("the clipboard's local files after a line \"copy\" or \"cut\""),
                                           &runClip);

} // namespace
} // namespace zavelns
