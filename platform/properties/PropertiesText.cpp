/*
 * Turns sizes, counts and permission bits into the Russian texts of the properties window. Most
 * functions depend on their arguments alone; userName and groupName ask the system's account
 * databases through one shared lookup and fall back to the plain number.
 */
#include "platform/properties/PropertiesText.h"

#include "platform/namespace/ItemInfo.h"

#include <QStringList>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform::propertiestext {

QString fullSizeText(std::uint64_t bytes)
{
    // 1023 gets the single form; from 1024 on the byte count comes first and the short size
    // follows in brackets.
    if (bytes < 1024)
        return info::sizeText(bytes);
    return QStringLiteral("%1 (%2)").arg(info::byteCountText(bytes), info::sizeText(bytes));
}

QString countingText(const FolderTotals& totals)
{
    const std::uint64_t objects = totals.objects();
    // Russian needs three noun forms: 1 объект, 2 объекта, 5 объектов.
    return QStringLiteral("Подсчёт… %1 %2, %3")
        .arg(QString::number(objects), info::pluralForm(objects, u"объект", u"объекта", u"объектов"),
             info::sizeText(totals.bytes));
}

QString totalsText(const FolderTotals& totals)
{
    QString text = QStringLiteral("%1, файлов: %2, папок: %3")
                       .arg(fullSizeText(totals.bytes), QString::number(totals.files), QString::number(totals.folders));
    // With this note the figures are a lower bound, since what could not be read is not in them.
    if (totals.someUnreadable)
        text += QStringLiteral("; некоторые папки недоступны");
    return text;
}

// Gives nine characters without a leading type letter: 04755 becomes "rwsr-xr-x", 04644
// "rwSr--r--" and 01777 "rwxrwxrwt".
QString permissionString(mode_t mode)
{
    // Execute positions show the special bits: lower case when executable too.
    const auto execute = [mode](mode_t executeBit, mode_t specialBit, QChar withExecute, QChar without) {
        if (mode & specialBit)
            return (mode & executeBit) ? withExecute : without;
        return (mode & executeBit) ? QChar(u'x') : QChar(u'-');
    };
    QString text;
    text += (mode & S_IRUSR) ? u'r' : u'-';
    text += (mode & S_IWUSR) ? u'w' : u'-';
    text += execute(S_IXUSR, S_ISUID, u's', u'S');
    text += (mode & S_IRGRP) ? u'r' : u'-';
    text += (mode & S_IWGRP) ? u'w' : u'-';
    text += execute(S_IXGRP, S_ISGID, u's', u'S');
    text += (mode & S_IROTH) ? u'r' : u'-';
    text += (mode & S_IWOTH) ? u'w' : u'-';
    text += execute(S_IXOTH, S_ISVTX, u't', u'T');
    return text;
}

// Expects one group already shifted down to 0–7. 5 reads "чтение, выполнение" for a file and
// "просмотр, вход" for a folder.
QString accessWords(unsigned bits, bool folder)
{
    QStringList words;
    if (bits & 4)
        words << (folder ? QStringLiteral("просмотр") : QStringLiteral("чтение"));
    if (bits & 2)
        words << (folder ? QStringLiteral("изменение") : QStringLiteral("запись"));
    if (bits & 1)
        words << (folder ? QStringLiteral("вход") : QStringLiteral("выполнение"));
    return words.isEmpty() ? QStringLiteral("нет доступа") : words.join(QStringLiteral(", "));
}

namespace {

// The overloads let the template below read the name from either record type.
const char* nameOf(const passwd& entry) { return entry.pw_name; }
const char* nameOf(const group& entry) { return entry.gr_name; }

// Runs a re-entrant lookup (getpwuid_r, getgrgid_r) with a buffer of the
// size the system suggests, doubled while it is too small (large groups).
template <typename Entry, typename Lookup>
QString lookUpName(int sizeQuery, Lookup&& lookup, std::uint64_t id)
{
    const long suggested = ::sysconf(sizeQuery);
    // sysconf returns -1 when the system suggests no size.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
    Entry entry {};
    Entry* found = nullptr;
    int error = 0;
    // From 4096 bytes the buffer can double eight times; a lookup that still fails at 1 MiB is
    // given up.
    while ((error = lookup(&entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // An unknown id is no error: the call returns 0 and leaves found null. The name points into
    // buffer, so it is copied into the QString before the buffer goes.
    if (error == 0 && found)
        return QString::fromLocal8Bit(nameOf(*found));
    return QString::number(id);
}

} // namespace

QString userName(uid_t uid)
{
    return lookUpName<passwd>(
        _SC_GETPW_R_SIZE_MAX,
        [uid](passwd* entry, char* buffer, std::size_t size, passwd** found) {
            return ::getpwuid_r(uid, entry, buffer, size, found);
        },
        uid);
}

QString groupName(gid_t gid)
{
    return lookUpName<group>(
        _SC_GETGR_R_SIZE_MAX,
        [gid](group* entry, char* buffer, std::size_t size, group** found) {
            return ::getgrgid_r(gid, entry, buffer, size, found);
        },
        gid);
}

} // namespace platform::propertiestext
