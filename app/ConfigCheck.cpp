#include "app/ConfigCheck.h"

#include "platform/core/IniFile.h"

#include <QFile>
#include <QHash>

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

// A name or line as a warning quotes it: a huge one is cut.
QString quoted(const QString& text)
{
    constexpr qsizetype kMost = 80;
    return text.size() <= kMost ? text : text.left(kMost) + u'…';
}

std::size_t indexOfSection(const KnownSection& section)
{
    return std::size_t(&section - kKnownSections.data());
}

// Whether `key` of `section` is the one that names the root folder.
bool isRootKey(const KnownSection& section, const QString& key)
{
    return section.name == QLatin1StringView("Security") && sameName(key, QLatin1StringView("AccesedPath"));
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

ConfigReport checkConfig(const platform::IniFile& file)
{
    using Kind = platform::IniLine::Kind;
    ConfigReport report;
    qsizetype problems = 0;
    // `text` makes the problem's text: only for the ones named.
    const auto problem = [&](int number, const auto& text) {
        if (++problems <= kNamedConfigProblems)
            report.warnings << onLine(number, text());
    };
    bool inSection = false;                // a header has been seen
    const KnownSection* current = nullptr; // the section the keys belong to, when known
    QString currentName;
    bool repeated = false; // the current section is a known one met before: reading passes over it
    // The line of each known section's first header, and of each known key's first line in it.
    std::array<int, kKnownSections.size()> firstHeader{};
    std::array<QHash<QString, int>, kKnownSections.size()> firstKey;
    // A root folder that reading passes over.
    const auto notRead = [&](const QString& key, const platform::IniLineView& line) {
        if (report.ignoredRootLine == 0 && isRootKey(*current, key) && !line.value().isEmpty())
            report.ignoredRootLine = line.number();
    };
    file.scan([&](const platform::IniLineView& line) {
        const int number = line.number();
        switch (line.kind()) {
        case Kind::Blank:
        case Kind::Comment:
            break;
        case Kind::Section: {
            inSection = true;
            currentName = line.name();
            current = knownSection(currentName);
            repeated = false;
            if (!current) {
                problem(number, [&] { return QStringLiteral("неизвестный раздел [%1]").arg(quoted(currentName)); });
                break;
            }
            int& first = firstHeader[indexOfSection(*current)];
            if (first == 0) {
                first = number;
            } else {
                repeated = true;
                problem(number, [&] {
                    return QStringLiteral("повторный раздел [%1] не читается (действует раздел в строке %2)")
                        .arg(quoted(currentName))
                        .arg(first);
                });
            }
            break;
        }
        case Kind::BrokenSection:
            problem(number, [&] {
                return QStringLiteral("заголовок раздела без закрывающей скобки: %1").arg(quoted(line.name()));
            });
            break;
        case Kind::Key: {
            if (!inSection) {
                problem(number, [&] { return QStringLiteral("ключ %1 вне раздела").arg(quoted(line.name())); });
                break;
            }
            if (!current)
                break; // a key of an unknown section: its header was named already
            const QString key = line.name();
            if (repeated) {
                notRead(key, line); // its header was named already
            } else if (!knownKey(*current, key)) {
                problem(number, [&] {
                    return QStringLiteral("неизвестный ключ %1 в разделе [%2]")
                        .arg(key.isEmpty() ? QStringLiteral("(без имени)") : quoted(key), quoted(currentName));
                });
            } else {
                QHash<QString, int>& seen = firstKey[indexOfSection(*current)];
                const QString folded = key.toCaseFolded();
                if (const auto first = seen.constFind(folded); first == seen.cend()) {
                    seen.insert(folded, number);
                } else {
                    problem(number, [&] {
                        return QStringLiteral("повторный ключ %1 в разделе [%2] не читается (действует строка %3)")
                            .arg(quoted(key), quoted(currentName))
                            .arg(first.value());
                    });
                    notRead(key, line);
                }
            }
            break;
        }
        case Kind::Other:
            problem(number, [&] { return QStringLiteral("строка без «=» не читается: %1").arg(quoted(line.name())); });
            break;
        }
    });
    if (problems > kNamedConfigProblems)
        report.warnings << QStringLiteral("… и ещё строк: %1").arg(problems - kNamedConfigProblems);
    return report;
}

QStringList configWarnings(const platform::IniFile& file)
{
    return checkConfig(file).warnings;
}
