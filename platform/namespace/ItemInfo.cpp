/*
 * Reads the status of file-system objects by their raw paths and turns it into find data, MIME
 * types and display texts. statusOf comes first: findDataOf calls it, and mimeTypeOf expects its
 * result, or one made by hand, from the caller. A QMimeType then goes to typeName or iconNames,
 * which share one cache behind a mutex. Failures come back as empty or invalid values, or as
 * false, so callers test the result instead of an error code.
 */
#include "platform/namespace/ItemInfo.h"

#include "platform/trash/TrashInfo.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::info {

QDateTime FileStatus::modified() const
{
    // Nanoseconds are cut to whole milliseconds: 5 s and 1999999 ns give 5001 ms.
    return QDateTime::fromMSecsSinceEpoch(modifiedSeconds * 1000 + modifiedNanoseconds / 1000000);
}

FileStatus statusOf(const QByteArray& path)
{
    FileStatus status;
    struct stat st {};
    // Whatever makes lstat fail, be it a missing object or a folder that may not be searched, the
    // caller sees exists == false.
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return status;
    status.exists = true;
    status.link = S_ISLNK(st.st_mode);
    status.directory = S_ISDIR(st.st_mode);
    // A directory's own st_size says nothing about its contents, so it counts as 0. For a link
    // this is the length of the target's path.
    status.size = status.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    status.modifiedSeconds = st.st_mtim.tv_sec;
    status.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return status;
}

bool findDataOf(const QByteArray& path, const QByteArray& fileName, FindData& out)
{
    const FileStatus status = statusOf(path);
    if (!status.exists || fileName.isEmpty())
        return false;
    out.fileName = fileName;
    out.attributes = status.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // Replaces the attribute chosen above, while the hidden bit below is added. A link named ".x"
    // ends up with the reparse-point and hidden attributes.
    if (status.link)
        out.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    if (fileName.startsWith('.'))
        out.attributes |= FILE_ATTRIBUTE_HIDDEN;
    out.size = status.size;
    out.lastWriteTime = fileTimeFromUnix(status.modifiedSeconds, status.modifiedNanoseconds);
    return true;
}

QMimeType mimeTypeOf(const QByteArray& path, const FileStatus& status)
{
    const QMimeDatabase db;
    // Folders and links are answered from the status alone, before the path is looked at, so
    // callers may pass an empty path for them.
    if (status.directory)
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    if (status.link)
        return db.mimeTypeForName(QStringLiteral("inode/symlink"));
    if (!status.exists)
        return {};
    const QString name = QFile::decodeName(path);
    // Decoding and encoding again must give the same bytes; otherwise Qt would open a different
    // name from the one on disk.
    if (QFile::encodeName(name) == path)
        return db.mimeTypeForFile(name, QMimeDatabase::MatchDefault);
    // A name that is not UTF-8 names no file once decoded: the name decides
    // where it can, and otherwise the content, read by the raw bytes.
    const QMimeType byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // The default type means that no name pattern matched.
    if (!byName.isDefault())
        return byName;
    if (status.size == 0)
        return db.mimeTypeForName(QStringLiteral("application/x-zerosize"));
    QByteArray head;
    // O_NONBLOCK keeps the open from waiting on a pipe, and O_NOFOLLOW makes it fail if a link has
    // taken the file's place.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        // The path may lead to something else than when the status was read, so the opened object
        // itself is checked.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            head.resize(4096);
            const ssize_t n = ::read(fd, head.data(), std::size_t(head.size()));
            // A failed read or an empty file leaves no bytes, and the type by name is returned.
            head.truncate(n > 0 ? n : 0);
        }
        ::close(fd);
    }
    return head.isEmpty() ? byName : db.mimeTypeForData(head);
}

QMimeType mimeTypeForName(const QByteArray& name)
{
    return QMimeDatabase().mimeTypeForFile(QFile::decodeName(name), QMimeDatabase::MatchExtension);
}

namespace {

// A type's description and icons are read from shared-mime-info's XML on
// every question Qt is asked; the answers are kept per type and language.
struct TypeTexts {
    QString description;
    QStringList icons;
};

TypeTexts typeTexts(const QMimeType& type)
{
    static std::mutex mutex;
    static QHash<QString, TypeTexts> known;
    // With the locale in the key, a change of the default locale makes a new entry instead of
    // returning texts in the former language.
    const QString key = QLocale().name() + u' ' + type.name();
    const std::lock_guard lock(mutex);
    auto it = known.find(key);
    if (it == known.end()) {
        TypeTexts texts;
        texts.description = type.comment();
        if (!texts.description.isEmpty())
            texts.description[0] = texts.description[0].toUpper(); // some start in lower case ("folder")
        texts.icons << type.iconName();
        if (const QString generic = type.genericIconName(); !generic.isEmpty() && !texts.icons.contains(generic))
            texts.icons << generic;
        it = known.insert(key, texts);
    }
    return it.value(); // a copy: the hash may move its entries when it grows
}

} // namespace

QString typeName(const QMimeType& type)
{
    return type.isValid() ? typeTexts(type).description : QString();
}

QStringList iconNames(const QMimeType& type)
{
    return type.isValid() ? typeTexts(type).icons : QStringList();
}

QString pluralForm(std::uint64_t n, QStringView one, QStringView few, QStringView many)
{
    // The last two digits are tested first: 112 ends in 2 but takes `many` because of its 12,
    // while 22 takes `few`.
    const std::uint64_t last = n % 10, lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 14)
        return many.toString();
    if (last == 1)
        return one.toString();
    if (last >= 2 && last <= 4)
        return few.toString();
    return many.toString();
}

namespace {

QString bytesWord(std::uint64_t n)
{
    return pluralForm(n, u"байт", u"байта", u"байт");
}

} // namespace

QString sizeText(std::uint64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(bytes).arg(bytesWord(bytes));
    static const char16_t* const units[] = {u"КБ", u"МБ", u"ГБ", u"ТБ", u"ПБ", u"ЭБ"};
    // One division is already done here, so index 0 stands for units of 1024 bytes. 1572864 bytes
    // give 1536, then 1.5 at index 1.
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // The bound on unit keeps the index inside the table.
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    return QLocale().toString(value, 'f', 1) + u' ' + QString::fromUtf16(units[unit]);
}

QString byteCountText(std::uint64_t bytes)
{
    return QLocale().toString(static_cast<qulonglong>(bytes)) + u' ' + bytesWord(bytes);
}

QString dateText(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    const QLocale locale;
    return locale.toString(time.toLocalTime(),
                           locale.dateFormat(QLocale::ShortFormat) + u' ' + locale.timeFormat(QLocale::ShortFormat));
}

QDateTime trashDeletionDate(QByteArrayView trashedFilePath)
{
    // <trash>/files/NAME → <trash>/info/NAME.trashinfo
    const qsizetype slash = trashedFilePath.lastIndexOf('/');
    if (slash < 0)
        return {};
    const QByteArrayView filesDir = trashedFilePath.first(slash);
    if (!filesDir.endsWith("/files"))
        return {};
    // Dropping the five letters of "files" keeps the slash before them: "/t/files/a.txt" becomes
    // "/t/info/a.txt.trashinfo".
    const QByteArray infoPath = filesDir.chopped(5).toByteArray() + "info/"
        + trashedFilePath.sliced(slash + 1).toByteArray() + ".trashinfo";
    // Raw bytes all the way: the name need not be valid UTF-8.
    const int fd = ::open(infoPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content(64 * 1024, Qt::Uninitialized);
    // One read of at most 64 KB; whatever lies beyond that is not parsed.
    const ssize_t got = ::read(fd, content.data(), content.size());
    ::close(fd);
    if (got <= 0)
        return {};
    // The buffer was not initialised, so bytes past those read must not reach the parser.
    content.truncate(got);
    const std::optional<TrashInfo> info = parseTrashInfo(content);
    return info ? info->deletionDate : QDateTime();
}

} // namespace platform::info
