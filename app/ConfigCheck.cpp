#include "app/ConfigCheck.h"

#include "platform/core/IniFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

struct KnownSection {
    QLatin1StringView name;
    std::array<QLatin1StringView, 6> keys; // empty names pad the list
};

// Every section and key the explorer reads.
constexpr std::array<KnownSection, 2> kKnownSections{{
    {QLatin1StringView("Security"),
     {QLatin1StringView("ShowFiles"), QLatin1StringView("ShowHiddenObjects"), QLatin1StringView("AccesedPath"),
      QLatin1StringView("AllowUnrestricted"), QLatin1StringView("DocumentApps"),
      QLatin1StringView("AllowVisitorPrograms")}},
    {QLatin1StringView("Personalization"), {QLatin1StringView("ClubName")}},
}};

bool sameName(const QString& a, QLatin1StringView b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

const KnownSection* knownSection(const QString& name)
{
    const auto it = std::find_if(kKnownSections.begin(), kKnownSections.end(),
                                 [&](const KnownSection& s) { return sameName(name, s.name); });
    return it == kKnownSections.end() ? nullptr : &*it;
}

bool knownKey(const KnownSection& section, const QString& key)
{
    return std::any_of(section.keys.begin(), section.keys.end(),
                       [&](QLatin1StringView k) { return !k.isEmpty() && sameName(key, k); });
}

QString onLine(int number, const QString& text)
{
    return QStringLiteral("строка %1: %2").arg(number).arg(text);
}

// stat() of `path`; errno tells why when it fails.
bool statOf(const QString& path, struct stat& status)
{
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

// Nothing there: no such name, or a part of the path is a file.
bool absent(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

} // namespace

bool configFileIsThere(const QString& path)
{
    struct stat status {};
    return statOf(path, status) || !absent(errno);
}

QString configFileFault(const QString& path)
{
    struct stat status {};
    if (!statOf(path, status)) {
        const int error = errno;
        if (absent(error))
            return {};
        if (error == EACCES)
            return QStringLiteral("нет прав на доступ к папке, в которой лежит файл");
        return QStringLiteral("файл недоступен (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("это папка, а не файл");
    // A pipe or a device would block the reading or give endless text.
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("это не обычный файл");
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return {};
    }
    const int error = errno;
    if (error == EACCES)
        return QStringLiteral("нет прав на чтение файла");
    return QStringLiteral("файл не читается (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

QStringList configWarnings(const platform::IniFile& file)
{
    using Kind = platform::IniLine::Kind;
    QStringList warnings;
    bool inSection = false;                // a header has been seen
    const KnownSection* current = nullptr; // the section the keys belong to, when known
    QString currentName;
    for (const platform::IniLine& line : file.outline()) {
        switch (line.kind) {
        case Kind::Blank:
        case Kind::Comment:
            break;
        case Kind::Section:
            inSection = true;
            currentName = line.name;
            current = knownSection(line.name);
            if (!current)
                warnings << onLine(line.number, QStringLiteral("неизвестный раздел [%1]").arg(line.name));
            break;
        case Kind::BrokenSection:
            warnings << onLine(line.number,
                               QStringLiteral("заголовок раздела без закрывающей скобки: %1").arg(line.name));
            break;
        case Kind::Key:
            if (!inSection)
                warnings << onLine(line.number, QStringLiteral("ключ %1 вне раздела").arg(line.name));
            else if (current && !knownKey(*current, line.name))
                warnings << onLine(line.number, QStringLiteral("неизвестный ключ %1 в разделе [%2]")
                                                    .arg(line.name.isEmpty() ? QStringLiteral("(без имени)")
                                                                             : line.name,
                                                         currentName));
            // Keys of an unknown section: its header was named already.
            break;
        case Kind::Other:
            warnings << onLine(line.number, QStringLiteral("строка без «=» не читается: %1").arg(line.name));
            break;
        }
    }
    return warnings;
}
