#include "platform/core/IniFile.h"

#include "platform/core/ProfileText.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace platform {
namespace {

std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype end = t.indexOf(u']');
    if (end < 0)
        return std::nullopt;
    return t.mid(1, end - 1).trimmed();
}

bool isComment(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u';') || t.startsWith(u'#');
}

// The key of a "key=value" line, or nothing for other lines.
std::optional<QString> keyOf(const QString& line)
{
    if (isComment(line))
        return std::nullopt;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// [first, last) line range of the first section called `section`, or nothing.
struct SectionRange {
    qsizetype header;
    qsizetype end;
};

std::optional<SectionRange> findSection(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name || !sameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionName(lines[end]))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

} // namespace

IniWriteError::IniWriteError(const QString& fileName)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(fileName).toStdString())
{
}

IniFile::IniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QStringList IniFile::readLines() const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = decodeProfileText(file.readAll());
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QStringList lines = readLines();
    const auto range = findSection(lines, section);
    if (!range)
        return defaultValue;
    for (qsizetype i = range->header + 1; i < range->end; ++i) {
        const auto k = keyOf(lines[i]);
        if (k && sameName(*k, key))
            return lines[i].mid(lines[i].indexOf(u'=') + 1);
    }
    return defaultValue;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(readLines(), section).has_value();
}

QStringList IniFile::readSection(const QString& section) const
{
    const QStringList lines = readLines();
    QStringList keys;
    if (const auto range = findSection(lines, section)) {
        for (qsizetype i = range->header + 1; i < range->end; ++i) {
            if (const auto k = keyOf(lines[i]); k && !k->isEmpty())
                keys.append(*k);
        }
    }
    return keys;
}

QList<IniLine> IniFile::outline() const
{
    const QStringList lines = readLines();
    QList<IniLine> result;
    result.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int number = int(i + 1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            result.append({IniLine::Kind::Blank, number, {}});
        else if (isComment(line))
            result.append({IniLine::Kind::Comment, number, {}});
        else if (const auto section = sectionName(line))
            result.append({IniLine::Kind::Section, number, *section});
        else if (trimmed.startsWith(u'['))
            result.append({IniLine::Kind::BrokenSection, number, trimmed});
        else if (const auto key = keyOf(line))
            result.append({IniLine::Kind::Key, number, *key});
        else
            result.append({IniLine::Kind::Other, number, trimmed});
    }
    return result;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines();
    const QString entry = key + u'=' + value;

    if (const auto range = findSection(lines, section)) {
        qsizetype lastKeyLine = range->header;
        bool replaced = false;
        for (qsizetype i = range->header + 1; i < range->end; ++i) {
            const auto k = keyOf(lines[i]);
            if (!k)
                continue;
            if (sameName(*k, key)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
            lastKeyLine = i;
        }
        if (!replaced)
            lines.insert(lastKeyLine + 1, entry);
    } else {
        lines.append(u'[' + section + u']');
        lines.append(entry);
    }

    QSaveFile file(m_fileName);
    file.setDirectWriteFallback(true); // a writable file in a read-only folder
    if (!file.open(QIODevice::WriteOnly))
        throw IniWriteError(m_fileName);
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw IniWriteError(m_fileName);
}

} // namespace platform
