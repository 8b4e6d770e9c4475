#include "platform/namespace/FileNames.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <vector>
#include <unistd.h>

namespace platform::names {

QByteArray join(QByteArrayView parent, QByteArrayView name)
{
    QByteArray path(parent.data(), parent.size());
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

QByteArrayView lastComponent(QByteArrayView path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || path.size() == 1)
        return path;
    return path.sliced(slash + 1);
}

QByteArray normalize(QByteArrayView path)
{
    if (!path.startsWith('/'))
        return {};
    QByteArray out;
    for (const QByteArrayView part : QByteArray(path.data(), path.size()).split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return {};
        out += '/';
        out += part;
    }
    return out.isEmpty() ? QByteArray("/") : out;
}

QSet<QByteArray> readHiddenList(const QByteArray& folderPath)
{
    QSet<QByteArray> names;
    QFile file(QFile::decodeName(join(folderPath, ".hidden")));
    if (!file.open(QIODevice::ReadOnly))
        return names;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            names.insert(line);
    }
    return names;
}

HRESULT checkNewName(QByteArrayView name, const QByteArray& folderPath)
{
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0'))
        return E_INVALID_NAME;
    // Control characters: a name holding a line break reads as two paths
    // wherever names are listed one to a line (the clipboard's text).
    if (std::any_of(name.begin(), name.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F;
        }))
        return E_INVALID_NAME;
    long maxName = ::pathconf(folderPath.constData(), _PC_NAME_MAX);
    if (maxName <= 0)
        maxName = NAME_MAX;
    if (name.size() > maxName)
        return E_NAME_TOO_LONG;
    return S_OK;
}

HRESULT checkNewName(const QString& name, const QByteArray& folderPath, QByteArray* encoded)
{
    const QByteArray bytes = QFile::encodeName(name);
    if (const HRESULT hr = checkNewName(bytes, folderPath); FAILED(hr))
        return hr;
    if (encoded)
        *encoded = bytes;
    return S_OK;
}

QByteArray editedName(QByteArrayView oldName, const QString& edited)
{
    // The text the user was shown: as entryDisplayName decodes it.
    const auto decode = [](QByteArrayView bytes) { return QString::fromLocal8Bit(bytes); };
    const QString shown = decode(oldName);
    if (edited == shown)
        return oldName.toByteArray();

    // The unchanged start and end of the text, in whole characters.
    const qsizetype most = std::min(shown.size(), edited.size());
    qsizetype start = 0;
    while (start < most && shown[start] == edited[start])
        ++start;
    if (start > 0 && start < shown.size() && shown[start].isLowSurrogate())
        --start;
    qsizetype end = 0;
    while (end < most - start && shown[shown.size() - 1 - end] == edited[edited.size() - 1 - end])
        ++end;
    if (end > 0 && end < shown.size() && shown[shown.size() - end].isLowSurrogate())
        --end;

    // Where the bytes may be cut cleanly: the two parts decode to the text's
    // two parts (never inside a character, never between the bytes of one
    // replacement character). Each cut is kept with the characters before it.
    struct Cut {
        qsizetype byte;
        qsizetype chars;
    };
    std::vector<Cut> cuts;
    for (qsizetype b = 0; b <= oldName.size(); ++b) {
        const QString before = decode(oldName.first(b));
        if (shown.startsWith(before) && before + decode(oldName.sliced(b)) == shown)
            cuts.push_back({b, before.size()});
    }
    // The last cut inside the unchanged start, the first inside the unchanged end.
    Cut head{0, 0};
    for (const Cut& cut : cuts) {
        if (cut.chars <= start)
            head = cut;
    }
    Cut tail{oldName.size(), shown.size()};
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        if (it->chars >= shown.size() - end && it->byte >= head.byte)
            tail = *it;
    }
    const qsizetype middle = edited.size() - head.chars - (shown.size() - tail.chars);
    if (middle < 0) // cannot happen with the cuts above; the text as typed then
        return QFile::encodeName(edited);
    return oldName.first(head.byte).toByteArray() + QFile::encodeName(edited.mid(head.chars, middle))
        + oldName.sliced(tail.byte).toByteArray();
}

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A character as names are ordered by: case folded, and "ё" as "е", as a
// Russian reader (and a Russian dictionary) files it; names that differ
// only there are then told apart by their bytes.
QChar orderingUnit(QChar c)
{
    const QChar folded = c.toCaseFolded();
    return folded == QChar(0x0451) ? QChar(0x0435) : folded;
}
} // namespace

int naturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype si = i, sj = j;
            while (si < a.size() && a[si] == u'0')
                ++si;
            while (sj < b.size() && b[sj] == u'0')
                ++sj;
            qsizetype ei = si, ej = sj;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (const int c = QStringView(a).sliced(si, ei - si).compare(QStringView(b).sliced(sj, ej - sj)))
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = orderingUnit(a[i]);
        const QChar cb = orderingUnit(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

namespace {

// A UTF-16 unit in one to three bytes whose byte order is the units'
// order (the scheme of UTF-8, applied to each unit): no code is the start
// of another, so keys compare unit by unit.
void appendUnit(QByteArray& key, char16_t unit)
{
    if (unit < 0x80) {
        key.append(static_cast<char>(unit));
    } else if (unit < 0x800) {
        key.append(static_cast<char>(0xC0 | (unit >> 6)));
        key.append(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        key.append(static_cast<char>(0xE0 | (unit >> 12)));
        key.append(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        key.append(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

} // namespace

void appendNaturalKey(QByteArray& key, const QString& name)
{
    // A character becomes its case-folded UTF-16 unit, so bytes order as
    // naturalCompare orders characters. A run of digits becomes the unit
    // of '0', then the count of its digits without leading zeros (a
    // shorter number is smaller), then those digits, one byte each.
    // Against a character the run then orders as its first digit does in
    // naturalCompare: no folded non-digit lies among the digits' units.
    key.reserve(key.size() + 2 * name.size() + 4);
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size;) {
        if (!isDigit(name[i])) {
            appendUnit(key, orderingUnit(name[i]).unicode());
            ++i;
            continue;
        }
        qsizetype runEnd = i;
        while (runEnd < size && isDigit(name[runEnd]))
            ++runEnd;
        qsizetype significant = i;
        while (significant < runEnd && name[significant] == u'0')
            ++significant;
        appendUnit(key, u'0');
        appendUnit(key, static_cast<char16_t>(runEnd - significant));
        for (qsizetype d = significant; d < runEnd; ++d)
            key.append(static_cast<char>(name[d].unicode()));
        i = runEnd;
    }
    appendUnit(key, 0);
}

} // namespace platform::names
