#include "platform/core/IniFile.h"

#include "platform/core/ProfileText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <memory>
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

bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isAscii(QByteArrayView piece)
{
    return std::all_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

// ---- Reading without splitting the file into strings --------------------
//
// A file of any size is read once per call (or once for a Snapshot) and
// looked at line by line in its bytes; only the names and values a call
// needs are decoded. The
// results are those of the rules above applied to the decoded lines: a
// line whose first character beyond its leading ASCII blanks is not ASCII
// (it may be a Unicode blank) is decoded whole and judged as text.
namespace detail {

// The bytes of a profile file and how its text is decoded.
class IniBytes {
public:
    explicit IniBytes(const QString& fileName)
    {
        QFile in(fileName);
        if (!in.open(QIODevice::ReadOnly))
            return;
        m_readable = true;
        m_bytes = in.readAll();
        static constexpr char kBom[] = "\xEF\xBB\xBF";
        if (m_bytes.startsWith(kBom)) {
            m_start = 3;
            m_utf8 = Utf8::Yes; // as decodeProfileText reads it
        }
    }

    bool readable() const { return m_readable; }

    QByteArrayView text() const { return QByteArrayView(m_bytes).sliced(m_start); }

    QString decode(QByteArrayView piece) const
    {
        if (isAscii(piece)) // the same in both encodings; the file need not be looked at
            return QString::fromLatin1(piece);
        if (m_utf8 == Utf8::NotKnown)
            m_utf8 = QByteArrayView(m_bytes).isValidUtf8() ? Utf8::Yes : Utf8::No;
        return m_utf8 == Utf8::Yes ? QString::fromUtf8(piece)
                                   : decodeCp1251(QByteArray::fromRawData(piece.data(), piece.size()));
    }

private:
    enum class Utf8 { NotKnown, Yes, No };
    bool m_readable = false;
    QByteArray m_bytes;
    qsizetype m_start = 0; // after a UTF-8 byte-order mark
    // Whether the whole file is UTF-8: found out when first needed.
    mutable Utf8 m_utf8 = Utf8::NotKnown;
};

// One line as the reading rules see it, its text decoded only on demand.
struct IniRawLine {
    IniLine::Kind kind = IniLine::Kind::Blank;
    // The name's bytes, to be decoded and trimmed, and a key's value.
    QByteArrayView nameBytes;
    QByteArrayView valueBytes;
    // keyOf's answer, which also takes a broken header holding a '=' for
    // a key (inside a section it reads as one).
    bool readsAsKey = false;
    QByteArrayView keyBytes;
    // A line judged as text: its parts decoded already.
    bool decoded = false;
    QString name;
    QString value;
    QString keyName;

    QString nameText(const IniBytes& file) const { return decoded ? name : file.decode(nameBytes).trimmed(); }
    QString valueText(const IniBytes& file) const { return decoded ? value : file.decode(valueBytes); }
    QString keyText(const IniBytes& file) const { return decoded ? keyName : file.decode(keyBytes).trimmed(); }
};

} // namespace detail

namespace {

using detail::IniBytes;
using detail::IniRawLine;

// A section's or key's name to look for among the lines' bytes.
class WantedName {
public:
    explicit WantedName(const QString& name)
        : m_name(name)
        , m_ascii(std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; }))
        , m_latin1(m_ascii ? name.toLatin1() : QByteArray())
    {
    }
    const QString& text() const { return m_name; }

    // Whether the trimmed text of `bytes` is the name, without regard to
    // case. ASCII bytes are trimmed of the same blanks either way and
    // compared as they are; others are decoded.
    bool isIn(const IniBytes& file, QByteArrayView bytes) const
    {
        if (!m_ascii || !isAscii(bytes))
            return sameName(file.decode(bytes).trimmed(), m_name);
        qsizetype from = 0;
        qsizetype to = bytes.size();
        while (from < to && isAsciiBlank(bytes[from]))
            ++from;
        while (to > from && isAsciiBlank(bytes[to - 1]))
            --to;
        return to - from == m_latin1.size() && qstrnicmp(bytes.data() + from, m_latin1.constData(), to - from) == 0;
    }

private:
    QString m_name;
    bool m_ascii;
    QByteArray m_latin1;
};

// A line that reads as a key: its name and value decoded on demand.
struct KeyLine {
    const IniBytes& file;
    QByteArrayView keyBytes;
    QByteArrayView valueBytes;
    const IniRawLine* judged = nullptr; // a line judged as text, decoded already

    bool is(const WantedName& key) const
    {
        return judged ? sameName(judged->keyName, key.text()) : key.isIn(file, keyBytes);
    }
    QString name() const { return judged ? judged->keyName : file.decode(keyBytes).trimmed(); }
    QString value() const { return judged ? judged->value : file.decode(valueBytes); }
};

// Calls `visit(number, line)` for each line (without its '\n' and a '\r'
// before it) in order, as readLines splits them, while it returns true.
template <class Visit>
void forEachLine(const IniBytes& file, Visit visit)
{
    const QByteArrayView all = file.text();
    qsizetype from = 0;
    int number = 0;
    while (from <= all.size()) {
        qsizetype end = all.indexOf('\n', from);
        const bool last = end < 0;
        if (last)
            end = all.size();
        QByteArrayView line = all.sliced(from, end - from);
        if (line.endsWith('\r'))
            line.chop(1);
        if (last && line.isEmpty())
            return; // the empty text after the last line end is no line
        if (!visit(++number, line))
            return;
        from = end + 1;
    }
}

IniRawLine classify(const IniBytes& file, QByteArrayView line)
{
    IniRawLine raw;
    qsizetype first = 0;
    while (first < line.size() && isAsciiBlank(line[first]))
        ++first;
    if (first == line.size())
        return raw; // blank
    if (static_cast<unsigned char>(line[first]) >= 0x80) {
        // Judged as text, by the rules' own functions.
        const QString text = file.decode(line);
        const QString trimmed = text.trimmed();
        raw.decoded = true;
        if (trimmed.isEmpty()) {
            raw.kind = IniLine::Kind::Blank;
        } else if (isComment(text)) {
            raw.kind = IniLine::Kind::Comment;
        } else if (const auto section = sectionName(text)) {
            raw.kind = IniLine::Kind::Section;
            raw.name = *section;
        } else {
            const auto key = keyOf(text);
            raw.readsAsKey = key.has_value();
            if (key) {
                raw.keyName = *key;
                raw.value = text.mid(text.indexOf(u'=') + 1);
            }
            if (trimmed.startsWith(u'[')) {
                raw.kind = IniLine::Kind::BrokenSection;
                raw.name = trimmed;
            } else if (key) {
                raw.kind = IniLine::Kind::Key;
                raw.name = *key;
            } else {
                raw.kind = IniLine::Kind::Other;
                raw.name = trimmed;
            }
        }
        return raw;
    }
    const char c = line[first];
    if (c == ';' || c == '#') {
        raw.kind = IniLine::Kind::Comment;
        return raw;
    }
    const QByteArrayView rest = line.sliced(first);
    if (c == '[') {
        if (const qsizetype close = rest.indexOf(']'); close >= 0) {
            raw.kind = IniLine::Kind::Section;
            raw.nameBytes = rest.sliced(1, close - 1);
            return raw;
        }
    }
    const qsizetype eq = line.indexOf('=');
    if (eq >= 0) {
        raw.readsAsKey = true;
        raw.keyBytes = line.first(eq);
        raw.valueBytes = line.sliced(eq + 1);
    }
    if (c == '[') {
        raw.kind = IniLine::Kind::BrokenSection;
        raw.nameBytes = rest;
    } else if (eq >= 0) {
        raw.kind = IniLine::Kind::Key;
        raw.nameBytes = raw.keyBytes;
    } else {
        raw.kind = IniLine::Kind::Other;
        raw.nameBytes = rest;
    }
    return raw;
}

// Calls `visit(keyLine)` for each line that reads as a key of the first
// section called `section`, while it returns true. Lines are looked at in
// their bytes; one whose first character (after ASCII blanks) is not ASCII
// is judged as text.
template <class Visit>
void forEachKeyOf(const IniBytes& file, const QString& section, Visit visit)
{
    const WantedName wanted(section);
    bool inside = false;
    forEachLine(file, [&](int, QByteArrayView line) {
        qsizetype first = 0;
        while (first < line.size() && isAsciiBlank(line[first]))
            ++first;
        if (first == line.size())
            return true;
        const char c = line[first];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const IniRawLine raw = classify(file, line);
            if (raw.kind == IniLine::Kind::Section) {
                if (inside)
                    return false; // the first section ended
                inside = sameName(raw.name, section);
                return true;
            }
            if (inside && raw.readsAsKey)
                return visit(KeyLine{file, {}, {}, &raw});
            return true;
        }
        if (c == ';' || c == '#')
            return true;
        if (c == '[') {
            if (const qsizetype close = line.indexOf(']', first); close >= 0) {
                if (inside)
                    return false;
                inside = wanted.isIn(file, line.sliced(first + 1, close - first - 1));
                return true;
            }
        }
        if (!inside)
            return true;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return true;
        return visit(KeyLine{file, line.first(eq), line.sliced(eq + 1)});
    });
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

IniFile::~IniFile() = default;

std::shared_ptr<const detail::IniBytes> IniFile::currentBytes() const
{
    if (m_snapshot)
        return m_snapshot;
    return std::make_shared<const detail::IniBytes>(m_fileName);
}

IniFile::Snapshot::Snapshot(const IniFile& file)
    : m_file(file)
    , m_taken(!file.m_snapshot)
{
    if (m_taken)
        m_file.m_snapshot = std::make_shared<const detail::IniBytes>(m_file.m_fileName);
}

IniFile::Snapshot::~Snapshot()
{
    if (m_taken)
        m_file.m_snapshot.reset();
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

IniLine::Kind IniLineView::kind() const
{
    return m_raw.kind;
}

QString IniLineView::name() const
{
    return m_raw.nameText(m_file);
}

QString IniLineView::value() const
{
    return m_raw.kind == IniLine::Kind::Key ? m_raw.valueText(m_file) : QString();
}

IniLine IniLineView::line() const
{
    const bool named = m_raw.kind != IniLine::Kind::Blank && m_raw.kind != IniLine::Kind::Comment;
    return {m_raw.kind, m_number, named ? name() : QString(), value()};
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const std::shared_ptr<const IniBytes> bytes = currentBytes();
    const IniBytes& file = *bytes;
    if (!file.readable())
        return defaultValue;
    QString value = defaultValue;
    const WantedName wanted(key);
    forEachKeyOf(file, section, [&](const KeyLine& line) {
        if (!line.is(wanted))
            return true;
        value = line.value();
        return false; // the first matching key wins
    });
    return value;
}

bool IniFile::sectionExists(const QString& section) const
{
    const std::shared_ptr<const IniBytes> bytes = currentBytes();
    const IniBytes& file = *bytes;
    if (!file.readable())
        return false;
    bool found = false;
    const WantedName wanted(section);
    forEachLine(file, [&](int, QByteArrayView line) {
        const IniRawLine raw = classify(file, line);
        found = raw.kind == IniLine::Kind::Section
            && (raw.decoded ? sameName(raw.name, section) : wanted.isIn(file, raw.nameBytes));
        return !found;
    });
    return found;
}

QStringList IniFile::readSection(const QString& section) const
{
    const std::shared_ptr<const IniBytes> bytes = currentBytes();
    const IniBytes& file = *bytes;
    QStringList keys;
    if (!file.readable())
        return keys;
    forEachKeyOf(file, section, [&](const KeyLine& line) {
        if (const QString name = line.name(); !name.isEmpty())
            keys.append(name);
        return true;
    });
    return keys;
}

void IniFile::scan(const std::function<void(const IniLineView&)>& visit) const
{
    const std::shared_ptr<const IniBytes> bytes = currentBytes();
    const IniBytes& file = *bytes;
    if (!file.readable())
        return;
    forEachLine(file, [&](int number, QByteArrayView line) {
        const IniRawLine raw = classify(file, line);
        visit(IniLineView(file, raw, number));
        return true;
    });
}

QList<IniLine> IniFile::outline() const
{
    QList<IniLine> result;
    scan([&](const IniLineView& line) { result.append(line.line()); });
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
    if (m_snapshot) // reads under a snapshot see what was written
        m_snapshot = std::make_shared<const detail::IniBytes>(m_fileName);
}

} // namespace platform
