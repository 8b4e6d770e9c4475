/*
 * Makes and checks names for file operations and works out where paths really lead, on raw bytes
 * because names need not be UTF-8. The naming functions count length in bytes and share one cutter
 * that respects character boundaries. The path functions ask the disk at each call and cache
 * nothing. A path that cannot be resolved comes back empty: canonicalPlace passes that on, and
 * liesBelow takes it as a no.
 */
#include "platform/fileops/FileNames.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform::filenames {
namespace {

const QByteArray kCopySuffix = QStringLiteral(" — копия").toUtf8();

// Cuts `text` to at most `size` bytes without splitting a UTF-8 sequence.
QByteArray cutOnCharacter(const QByteArray& text, qsizetype size)
{
    if (text.size() <= size)
        return text;
    // The byte at `end` is the first one dropped. While it is a continuation byte (10xxxxxx) the
    // cut would fall inside a character, so it moves back to the lead byte: cutting "яя" (4 bytes)
    // to 3 keeps 2, one whole letter. A negative size gives an empty result.
    qsizetype end = qMax<qsizetype>(size, 0);
    while (end > 0 && (static_cast<unsigned char>(text.at(end)) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

bool isControl(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x01 && b <= 0x1F) || b == 0x7F;
}

// How a message names a control character the visitor cannot see.
QString controlName(char c)
{
    switch (c) {
    case '\n': return QStringLiteral("перевод строки");
    case '\r': return QStringLiteral("возврат каретки");
    case '\t': return QStringLiteral("табуляция");
    default:
        return QStringLiteral("символ с кодом 0x%1")
            .arg(QString::number(static_cast<unsigned char>(c), 16).toUpper().rightJustified(2, u'0'));
    }
}

} // namespace

QByteArray copyName(const QByteArray& name, int n, bool isFolder, long maxLength)
{
    QByteArray stem = name;
    QByteArray extension;
    const qsizetype dot = name.lastIndexOf('.');
    // A leading dot starts no extension: ".bashrc" stays whole, while "a.tar.gz" splits into
    // "a.tar" and ".gz".
    if (!isFolder && dot > 0) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    QByteArray suffix = kCopySuffix;
    if (n > 1)
        suffix += " (" + QByteArray::number(n) + ')';
    // Only the stem gives way. The suffix is 15 bytes in UTF-8, so with ".txt" and a limit of 255
    // the stem may keep 236, or 232 once " (2)" is added.
    const qsizetype room = maxLength - suffix.size() - extension.size();
    return cutOnCharacter(stem, room) + suffix + extension;
}

QByteArray linkName(const QByteArray& name, int n, long maxLength)
{
    const QByteArray prefix = QStringLiteral("Ярлык для ").toUtf8();
    const QByteArray suffix = n > 1 ? " (" + QByteArray::number(n) + ')' : QByteArray();
    return prefix + cutOnCharacter(name, maxLength - prefix.size() - suffix.size()) + suffix;
}

QString invalidNameReason(const QByteArray& name, long maxLength, bool restored)
{
    if (name.isEmpty())
        return QStringLiteral("Имя не может быть пустым.");
    if (name == "." || name == "..")
        return QStringLiteral("Имена «.» и «..» зарезервированы.");
    if (name.contains('/'))
        return QStringLiteral("Имя не может содержать символ «/».");
    if (name.contains('\0'))
        return QStringLiteral("Имя не может содержать нулевой символ.");
    if (const auto control = std::find_if(name.begin(), name.end(), isControl); control != name.end() && !restored)
        return QStringLiteral("Имя не может содержать управляющие символы (здесь: %1).").arg(controlName(*control));
    // Bytes are counted, not letters: 128 Cyrillic letters make 256 bytes and are refused at a
    // limit of 255.
    if (name.size() > maxLength)
        return QStringLiteral("Слишком длинное имя (не более %1 байт).").arg(maxLength);
    return {};
}

QByteArray resolvedPath(const QByteArray& path)
{
    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.constData(), nullptr));
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}

bool isRealFolder(const QByteArray& path)
{
    // A trailing slash would make lstat follow a link to a folder.
    struct stat info {};
    return ::lstat(withoutTrailingSlash(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool existsAsObject(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(withoutTrailingSlash(path).constData(), &info) == 0;
}

QByteArray canonicalPlace(const QByteArray& path)
{
    const QByteArray bare = withoutTrailingSlash(path);
    if (bare == "/")
        return bare;
    // The last name is not looked up, so an entry that does not exist yet still gets a place.
    const QByteArray folder = resolvedPath(parentPath(bare));
    return folder.isEmpty() ? QByteArray() : join(folder, baseName(bare));
}

bool liesBelow(const QByteArray& path, const QByteArray& root)
{
    // With root /srv and a link /srv/out to /etc, "/srv/out" counts as below, but "/srv/out/hosts"
    // does not, since its folder resolves to /etc.
    const QByteArray place = canonicalPlace(path);
    return !place.isEmpty() && !root.isEmpty() && withoutTrailingSlash(place) != withoutTrailingSlash(root)
        && isSameOrInside(place, root);
}

QByteArray linkDestination(const QByteArray& folder, const QByteArray& text)
{
    QByteArray reached = text.startsWith('/') ? QByteArray("/") : resolvedPath(folder);
    if (reached.isEmpty())
        reached = withoutTrailingSlash(folder);
    bool real = true; // `reached` exists with every link in it resolved
    for (const QByteArray& part : text.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // Links met earlier are already resolved here, so ".." leaves the real folder: if
            // /srv/l leads to /data/x, "/srv/l/../y" gives /data/y, not /srv/y.
            reached = parentPath(reached);
            continue;
        }
        reached = join(reached, part);
        if (real) {
            const QByteArray resolved = resolvedPath(reached);
            // From here on parts are joined by name only, even if a later ".." climbs back to a
            // folder that exists.
            if (resolved.isEmpty())
                real = false;
            else
                reached = resolved;
        }
    }
    return reached;
}

QString displayName(const QByteArray& pathOrName)
{
    return QString::fromUtf8(pathOrName);
}

QString withControlPictures(const QString& name)
{
    QString shown = name;
    for (QChar& c : shown) {
        // Each picture sits at 0x2400 plus the code, so a line feed (0x0A) becomes U+240A; 0x7F
        // falls outside that run and needs its own case.
        if (c.unicode() >= 0x01 && c.unicode() <= 0x1F)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.unicode() == 0x7F)
            c = QChar(char16_t(0x2421));
    }
    return shown;
}

} // namespace platform::filenames
