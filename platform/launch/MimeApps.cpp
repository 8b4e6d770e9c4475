/*
 * Finds the application that opens a MIME type, and the type of a file, from the desktop's
 * association lists and installed desktop entries. A search first settles the ordered folders for
 * the chosen sources, then goes through the type and its ancestors one at a time, asking a shared
 * Lookup for the first usable application. A candidate id must be allowed, resolve to a desktop
 * file and name a program that can be executed; otherwise the search moves on to the next one.
 * Folder order is precedence throughout, so reordering a list changes which application wins.
 */
#include "platform/launch/MimeApps.h"

#include "platform/launch/ExecLine.h"
#include "platform/paths/BytePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Absolute folders of a colon-separated variable, or `fallback` when the
// variable is unset or empty. Relative entries are ignored, as the XDG
// base-directory rules ask.
QStringList pathList(const char* variable, const QString& fallback)
{
    // The fallback replaces only an unset or empty variable. One that holds nothing but relative
    // entries gives an empty list.
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = fallback;
    QStringList out;
    for (const QString& item : value.split(u':', Qt::SkipEmptyParts)) {
        if (!item.startsWith(u'/'))
            continue;
        const QString clean = QDir::cleanPath(item);
        if (!out.contains(clean))
            out << clean;
    }
    return out;
}

// An unset, empty or relative value counts as not given, and the folder below the home is used
// instead.
QString homeDirectory(const char* variable, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith(u'/'))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackBelowHome);
}

QStringList currentDesktops()
{
    QStringList out;
    // "ubuntu:GNOME" gives "ubuntu" and "gnome", in that order, which is also the order their
    // lists are read in.
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        out << name.toLower();
    return out;
}

// The path with every symbolic link of its longest existing beginning
// resolved ("/home/v/.local/x" with /home a link and x missing gives
// "/usr/home/v/.local/x"); the cleaned path when nothing of it exists.
QByteArray canonicalOf(const QString& path)
{
    QByteArray rest;
    QByteArray head = QFile::encodeName(QDir::cleanPath(path));
    while (!head.isEmpty()) {
        // With a null buffer realpath() allocates the result, which has to be released with
        // free().
        if (char* resolved = ::realpath(head.constData(), nullptr)) {
            QByteArray out(resolved);
            std::free(resolved);
            return rest.isEmpty() ? out : bytepath::join(out, rest);
        }
        if (head == "/")
            break;
        const QByteArray name = bytepath::baseName(head);
        // The missing end is gathered from right to left. For /a/b/c with only /a present, rest
        // becomes "c", then "b/c", and is joined to the resolved /a.
        rest = rest.isEmpty() ? name : name + '/' + rest;
        head = bytepath::parentPath(head);
    }
    return QFile::encodeName(QDir::cleanPath(path));
}

// The user's own folders, as written and with links resolved: $HOME, the
// account's home folder, $XDG_DATA_HOME and $XDG_CONFIG_HOME. "/" is never
// one (it would leave no system folder at all).
QList<QByteArray> userFolders()
{
    QStringList folders;
    folders << QDir::homePath();
    // $HOME can be set to any folder, so the account's home from the password database is added
    // beside it.
    if (const struct passwd* account = ::getpwuid(::geteuid()); account && account->pw_dir)
        folders << QFile::decodeName(account->pw_dir);
    folders << homeDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
    folders << homeDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"));
    QList<QByteArray> out;
    for (const QString& folder : std::as_const(folders)) {
        if (!folder.startsWith(u'/'))
            continue;
        // Both spellings are kept because a search path may name the same folder through a link or
        // directly.
        for (const QByteArray& form : {QFile::encodeName(QDir::cleanPath(folder)), canonicalOf(folder)}) {
            if (form != "/" && !out.contains(form))
                out << form;
        }
    }
    return out;
}

// Whether `folder` is one of the user's folders or lies in one, as written
// or with its links resolved.
bool inUserFolders(const QString& folder, const QList<QByteArray>& userOwn)
{
    const QByteArray forms[] = {QFile::encodeName(QDir::cleanPath(folder)), canonicalOf(folder)};
    for (const QByteArray& own : userOwn) {
        // Comparing each form with each user folder catches a link outside the home that leads
        // into it, as well as a link inside the home that leads out.
        for (const QByteArray& form : forms) {
            if (bytepath::isSameOrInside(form, own))
                return true;
        }
    }
    return false;
}

// The absolute folders of a variable that lie outside the user's folders.
QStringList systemPathList(const char* variable, const QString& fallback)
{
    const QList<QByteArray> userOwn = userFolders();
    QStringList out = pathList(variable, fallback);
    // The filter applies to the fallback folders too, and the result can be empty. Callers have to
    // cope with that.
    out.removeIf([&userOwn](const QString& folder) { return inUserFolders(folder, userOwn); });
    return out;
}

// The folders holding mimeapps.list files, in precedence order.
QStringList mimeappsFolders(ApplicationSources sources)
{
    QStringList folders;
    if (sources == ApplicationSources::Desktop) {
        folders << homeDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"));
        folders << pathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    } else {
        folders << systemPathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    }
    folders << applicationDirectories(sources);
    // The first occurrence stays, so a folder named twice keeps its higher precedence.
    folders.removeDuplicates();
    return folders;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    // stat() follows links: a link to a regular file counts, a dangling one does not.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves an id whose dashes may stand for sub-folders. "kde-foo.desktop" is tried as it is, then
// as "foo.desktop" in the folder kde. The undivided name wins at each level, and when a branch
// finds nothing the next dash is tried, so "a-b-c.desktop" looks in "a" and then in "a-b".
QString findInFolder(const QString& folder, const QString& id, int depth)
{
    const QString direct = folder + u'/' + id;
    if (isRegularFile(direct))
        return direct;
    // Bounds the recursion for ids with many dashes. The direct name is still tested at the
    // deepest level before giving up.
    if (depth > 8)
        return {};
    // The loop also ends at a dash in first position, which would give an empty folder name.
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        const QString part = id.left(dash);
        if (part.startsWith(u'.'))
            continue; // never ".." or a hidden folder
        const QString sub = folder + u'/' + part;
        if (!isDirectory(sub))
            continue;
        const QString found = findInFolder(sub, id.mid(dash + 1), depth + 1);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool validId(const QString& id)
{
    // Ids come from list files and are joined to folder paths, so a slash or a leading dot is
    // refused before the disk is touched.
    return id.endsWith(QLatin1String(".desktop")) && !id.contains(u'/') && !id.startsWith(u'.');
}

// The desktop file of `id` and the index of the applications folder it
// was found in (-1 when none).
QString findDesktopFile(const QStringList& folders, const QString& id, int* folderIndex)
{
    // Set before the first return, so the caller reads -1 for an invalid id as well as for one
    // that isn't found.
    if (folderIndex)
        *folderIndex = -1;
    if (!validId(id))
        return {};
    for (int i = 0; i < folders.size(); ++i) {
        const QString found = findInFolder(folders[i], id, 0);
        if (!found.isEmpty()) {
            if (folderIndex)
                *folderIndex = i;
            return found;
        }
    }
    return {};
}

QStringList idList(const QString& value)
{
    QStringList out;
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts)) {
        // Trimming lets "a.desktop; b.desktop;" give two ids, and the empty item after the last
        // semicolon is skipped.
        const QString id = item.trimmed();
        if (!id.isEmpty())
            out << id;
    }
    return out;
}

bool isDirectoryType(const QString& name)
{
    return name == QLatin1String("inode/directory") || name == QLatin1String("x-directory/normal");
}

// One lookup: files are read once, applications checked once.
class Lookup {
public:
    // Reads all the mimeapps.list files at once, while the caches of the application folders wait
    // until associations() needs them. One object serves a whole chain of types, so the files and
    // checks are shared between its find() calls.
    explicit Lookup(DocumentApps allowed = {}, ApplicationSources sources = ApplicationSources::Desktop)
        : m_applicationFolders(applicationDirectories(sources))
        , m_allowed(std::move(allowed))
        , m_sources(sources)
    {
        const QStringList desktops = currentDesktops();
        // The order must match mimeappsListPaths(): folder by folder, desktop-specific lists
        // before the general one.
        for (const QString& folder : mimeappsFolders(sources)) {
            for (const QString& desktop : desktops)
                m_lists.append(readList(folder + u'/' + desktop + QLatin1String("-mimeapps.list"), true));
            m_lists.append(readList(folder + QLatin1String("/mimeapps.list"), false));
        }
    }

    // `names` are the equivalent names of one type. The three stages run strictly in turn, so a
    // default in the last list still beats an added association in the first. Removals affect the
    // second and third stages, not explicit defaults.
    std::optional<DesktopApplication> find(const QStringList& names)
    {
        // [Default Applications], every list in order.
        for (const MimeappsList& list : m_lists) {
            for (const QString& id : ids(list.groups, QStringLiteral("Default Applications"), names)) {
                if (auto app = usable(id))
                    return app;
            }
        }
        // [Added Associations] less the removals of lists before (and in) it.
        QSet<QString> removed;
        for (const MimeappsList& list : m_lists) {
            // Desktop-specific lists contribute defaults only; their added and removed
            // associations are not used.
            if (list.desktopSpecific)
                continue;
            for (const QString& id : ids(list.groups, QStringLiteral("Added Associations"), names)) {
                if (removed.contains(id))
                    continue;
                if (auto app = usable(id))
                    return app;
            }
            // Collected after this list's additions were tried, so a removal here acts on the
            // lists that follow and on the caches. By the end of the loop the set holds the
            // removals of all the general lists.
            for (const QString& id : ids(list.groups, QStringLiteral("Removed Associations"), names))
                removed.insert(id);
        }
        // What the desktop files say, through each folder's mimeinfo.cache.
        for (int i = 0; i < m_applicationFolders.size(); ++i) {
            for (const QString& id : associations(i, names)) {
                if (removed.contains(id))
                    continue;
                int foundIn = -1;
                findDesktopFile(m_applicationFolders, id, &foundIn);
                // If folders 0 and 1 both hold x.desktop, the id means the file in folder 0, so an
                // association from folder 1 must not select it. A stale cache entry whose file is
                // gone gives -1 and is skipped here as well.
                if (foundIn != i)
                    continue; // shadowed by a folder of higher precedence
                if (auto app = usable(id))
                    return app;
            }
        }
        return std::nullopt;
    }

private:
    struct MimeappsList {
        QList<KeyFileGroup> groups;
        bool desktopSpecific = false;
    };

    static MimeappsList readList(const QString& path, bool desktopSpecific)
    {
        MimeappsList list;
        list.desktopSpecific = desktopSpecific;
        if (const auto text = readSmallFile(QFile::encodeName(path), 16 * 1024 * 1024))
            list.groups = parseKeyFile(*text);
        return list;
    }

    static QStringList ids(const QList<KeyFileGroup>& groups, const QString& groupName, const QStringList& names)
    {
        QStringList out;
        for (const KeyFileGroup& group : groups) {
            if (group.name != groupName)
                continue;
            // Ids for the type's own name come before those for its aliases, and a repeated id
            // keeps its first place. Groups with the same name are all read.
            for (const QString& name : names) {
                for (const QString& id : idList(group.value(name))) {
                    if (!out.contains(id))
                        out << id;
                }
            }
        }
        return out;
    }

    // The ids the folder associates with the type: its mimeinfo.cache, or
    // its desktop files' MimeType keys when it has no cache.
    QStringList associations(int folderIndex, const QStringList& names)
    {
        const QString folder = m_applicationFolders[folderIndex];
        // Filled on first use for each folder, so later types in the chain reuse the parsed cache
        // or the scan.
        if (!m_caches.contains(folderIndex)) {
            FolderAssociations assoc;
            const QString cachePath = folder + QLatin1String("/mimeinfo.cache");
            if (const auto text = readSmallFile(QFile::encodeName(cachePath), 16 * 1024 * 1024)) {
                // A cache that can be read is taken as the full answer: desktop files it doesn't
                // mention are not scanned.
                assoc.fromCache = true;
                assoc.groups = parseKeyFile(*text);
            } else {
                assoc.scanned = scanFolder(folder);
            }
            m_caches.insert(folderIndex, assoc);
        }
        const FolderAssociations& assoc = m_caches[folderIndex];
        if (assoc.fromCache)
            return ids(assoc.groups, QStringLiteral("MIME Cache"), names);
        QStringList out;
        for (const auto& [id, types] : assoc.scanned) {
            for (const QString& name : names) {
                // An application may list both a type and its alias, and two files can share one
                // id, hence the check for duplicates.
                if (types.contains(name) && !out.contains(id))
                    out << id;
            }
        }
        return out;
    }

    // Desktop file ids of a folder (sub-folders joined with '-') with their
    // MimeType lists, in id order.
    static QList<QPair<QString, QStringList>> scanFolder(const QString& folder)
    {
        QList<QPair<QString, QStringList>> out;
        if (!isDirectory(folder))
            return out;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            // The reverse of what findInFolder() does: kde/foo.desktop becomes "kde-foo.desktop".
            id.replace(u'/', u'-');
            if (const auto entry = DesktopEntry::read(QFile::encodeName(path)))
                out.append({id, entry->mimeTypes});
        }
        // The iterator's order depends on the file system. Sorting makes the first match the same
        // on each run.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }

    std::optional<DesktopApplication> usable(const QString& id)
    {
        // Asked before the desktop file is looked up, so an application that isn't allowed costs
        // no disk access.
        if (!m_allowed.allows(id))
            return std::nullopt;
        if (!m_checked.contains(id)) {
            const QString file = findDesktopFile(m_applicationFolders, id, nullptr);
            // A rejection is stored too, as an empty optional, so an id that several lists name is
            // examined once.
            m_checked.insert(id, file.isEmpty() ? std::nullopt : usableApplication(file, m_sources));
        }
        return m_checked.value(id);
    }

    // Holds one of two forms: the parsed cache groups when fromCache is set, otherwise the ids and
    // types from the scan.
    struct FolderAssociations {
        bool fromCache = false;
        QList<KeyFileGroup> groups;
        QList<QPair<QString, QStringList>> scanned;
    };

    QStringList m_applicationFolders;
    DocumentApps m_allowed;
    ApplicationSources m_sources;
    QList<MimeappsList> m_lists;
    QHash<int, FolderAssociations> m_caches;
    QHash<QString, std::optional<DesktopApplication>> m_checked;
};

} // namespace

QStringList mimeappsListPaths(ApplicationSources sources)
{
    QStringList out;
    const QStringList desktops = currentDesktops();
    for (const QString& folder : mimeappsFolders(sources)) {
        for (const QString& desktop : desktops)
            out << folder + u'/' + desktop + QLatin1String("-mimeapps.list");
        out << folder + QLatin1String("/mimeapps.list");
    }
    return out;
}

QStringList applicationDirectories(ApplicationSources sources)
{
    const QString dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders;
    if (sources == ApplicationSources::Desktop) {
        folders << homeDirectory("XDG_DATA_HOME", QStringLiteral(".local/share")) + QLatin1String("/applications");
        for (const QString& dir : pathList("XDG_DATA_DIRS", dataDirs))
            folders << dir + QLatin1String("/applications");
    } else {
        for (const QString& dir : systemPathList("XDG_DATA_DIRS", dataDirs))
            folders << dir + QLatin1String("/applications");
    }
    // Positions in this list serve as folder indexes in Lookup, so each folder must appear once,
    // at its highest precedence.
    folders.removeDuplicates();
    return folders;
}

QString desktopFileForId(const QString& id, ApplicationSources sources)
{
    return findDesktopFile(applicationDirectories(sources), id, nullptr);
}

QByteArray findProgram(const QString& name, const QByteArray& baseDirectory, ApplicationSources sources)
{
    if (name.isEmpty())
        return {};
    QByteArray path;
    if (name.startsWith(u'/')) {
        path = QFile::encodeName(name);
    } else if (name.contains(u'/')) {
        // A relative name with a slash means nothing without a base folder. It is not tried
        // against the process's working directory.
        if (baseDirectory.isEmpty())
            return {};
        path = baseDirectory + '/' + QFile::encodeName(name);
    } else if (sources == ApplicationSources::Desktop) {
        const QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            return {};
        path = QFile::encodeName(found);
    } else {
        // Not ~/.local/bin, which a login's ~/.profile puts first.
        const QStringList folders = systemPathList("PATH", QString());
        // findExecutable() given an empty list searches the whole PATH, which would bring back the
        // user's folders that were just filtered out.
        if (folders.isEmpty())
            return {};
        const QString found = QStandardPaths::findExecutable(name, folders);
        if (found.isEmpty())
            return {};
        path = QFile::encodeName(found);
    }
    struct stat st {};
    // access() also grants X_OK on a folder that may be entered, so the regular file test is
    // needed beside it.
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.constData(), X_OK) != 0)
        return {};
    return path;
}

std::optional<DesktopApplication> usableApplication(const QString& desktopFile, ApplicationSources sources)
{
    auto entry = DesktopEntry::read(QFile::encodeName(desktopFile));
    if (!entry || !entry->isApplication() || entry->hidden || entry->terminal)
        return std::nullopt;
    const auto arguments = splitExecLine(entry->exec);
    if (!arguments || arguments->isEmpty())
        return std::nullopt;
    QByteArray base;
    // The entry's Path is the base for a relative program such as "bin/tool". Bare and absolute
    // names don't use it.
    if (!entry->path.isEmpty())
        base = QFile::encodeName(entry->path);
    const QByteArray program = findProgram(arguments->first(), base, sources);
    if (program.isEmpty())
        return std::nullopt;
    return DesktopApplication{desktopFile, *entry, program};
}

std::optional<DesktopApplication> defaultApplication(const QMimeType& mimeType, const DocumentApps& allowed,
                                                     ApplicationSources sources)
{
    if (!mimeType.isValid() || isDirectoryType(mimeType.name()))
        return std::nullopt;
    // Each element holds one type with its aliases, nearest type first. Since every element gets a
    // full lookup, an application known only from a cache for text/x-csrc beats an explicit
    // default for text/plain.
    QList<QStringList> chain;
    chain << (QStringList{mimeType.name()} + mimeType.aliases());
    const QMimeDatabase db;
    for (const QString& ancestor : mimeType.allAncestors()) {
        const QMimeType type = db.mimeTypeForName(ancestor);
        chain << (QStringList{ancestor} + (type.isValid() ? type.aliases() : QStringList{}));
    }
    Lookup lookup(allowed, sources);
    for (QStringList names : chain) {
        // The first check covers only the type itself. A directory type can still turn up as an
        // alias or ancestor, and its applications must not be offered for a file.
        names.removeIf([](const QString& name) { return isDirectoryType(name); });
        if (names.isEmpty())
            continue;
        if (auto app = lookup.find(names))
            return app;
    }
    return std::nullopt;
}

QString defaultApplicationFor(const QString& mimeType, ApplicationSources sources)
{
    const QMimeDatabase db;
    QMimeType type = db.mimeTypeForName(mimeType);
    if (!type.isValid()) {
        // A type the database does not know still has its own associations.
        if (isDirectoryType(mimeType))
            return {};
        // Without a database entry there are no aliases or ancestors to follow, so a single lookup
        // under the given name is enough.
        Lookup lookup({}, sources);
        const auto app = lookup.find({mimeType});
        return app ? app->desktopFile : QString();
    }
    const auto app = defaultApplication(type, {}, sources);
    return app ? app->desktopFile : QString();
}

QMimeType mimeTypeForPath(const QByteArray& path)
{
    const QMimeDatabase db;
    const QString name = QFile::decodeName(path);
    struct stat st {};
    // Without a successful stat() the type comes from the name alone. MatchExtension keeps the
    // database from opening the file.
    if (::stat(path.constData(), &st) != 0)
        return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // Special files are settled before open(), since opening a pipe or device can block or have
    // side effects.
    if (S_ISDIR(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    if (S_ISFIFO(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/fifo"));
    if (S_ISCHR(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/chardevice"));
    if (S_ISBLK(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/blockdevice"));
    if (S_ISSOCK(st.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/socket"));
    // The path may come to name something else after stat(). O_NONBLOCK keeps the open from
    // waiting on a pipe with no writer, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QFile file;
    // On success `file` owns the descriptor and closes it on destruction. On failure it is still
    // ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    }
    // Only the last part of the path is matched against name patterns. Without a slash
    // lastIndexOf() gives -1, and mid(0) keeps the whole name.
    const qsizetype slash = name.lastIndexOf(u'/');
    return db.mimeTypeForFileNameAndData(name.mid(slash + 1), &file);
}

} // namespace platform
