/*
 * Works out, without a window, what start-up would make of a configuration, and puts it into
 * words. inspectConfig settles which file is read and stops at one that cannot be used; otherwise
 * it gathers the warnings of checkConfig, the value in effect for each key in kKeys and the
 * reasons to refuse a kiosk session. The root folder, the unrestricted switch and the line of an
 * unread root are picked up on the way and decide the verdict at the end. formatConfigInspection
 * only lays out the finished result.
 */
#include "app/ConfigInspection.h"

#include "app/ConfigCheck.h"
#include "platform/core/IniFile.h"
#include "shell/PathHelpers.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

struct KnownKey {
    const char* section;
    const char* key;
    const char* byDefault; // what counts when the key is absent
};
// The order here is the order of the printed settings. The defaults repeat those
// TMainForm::FormCreate passes to readString, so the two must change together or the report would
// show values the window does not use.
constexpr std::array kKeys = {
    KnownKey{"Security", "ShowFiles", "1"},
    KnownKey{"Security", "ShowHiddenObjects", "1"},
    KnownKey{"Security", "AccesedPath", ""},
    KnownKey{"Security", "AllowUnrestricted", ""},
    KnownKey{"Security", "DocumentApps", ""},
    KnownKey{"Security", "AllowVisitorPrograms", ""},
    KnownKey{"Personalization", "ClubName", "Клуб"},
};

// Edits (insertions, deletions, substitutions) between two names, case ignored.
int distance(const QString& a, const QString& b)
{
    const QString x = a.toLower();
    const QString y = b.toLower();
    // One row of the edit table is enough: row[j] is the cost of turning the part of x handled so
    // far into the first j characters of y. It starts as 0, 1, 2 …, the insertions that build y
    // from nothing.
    std::vector<int> row(static_cast<std::size_t>(y.size()) + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        row[static_cast<std::size_t>(j)] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int above = row[static_cast<std::size_t>(j)];
            // The three choices are dropping a character of x, inserting one of y, and keeping or
            // substituting. diagonal holds the previous row's value at j - 1, which this row has
            // already overwritten.
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The problem with, for an unknown key that is a known one misspelt, the
// spelling the explorer reads.
QString withSpelling(const QString& warning)
{
    // Tied to the wording checkConfig gives an unknown key: if that text changes, the hints vanish
    // silently. A name with a space in it, such as the "(без имени)" of an empty key, does not
    // match and gets no hint.
    static const QRegularExpression unknownKey(QStringLiteral("неизвестный ключ (\\S+) в разделе \\[(\\S+)\\]"));
    const QRegularExpressionMatch match = unknownKey.match(warning);
    if (!match.hasMatch())
        return warning;
    const QString key = match.captured(1);
    for (const KnownKey& known : kKeys) {
        const QString name = QString::fromLatin1(known.key);
        // The section must match whole, the key within two edits: AccessedPath is one deletion
        // away from AccesedPath, so the hint names the latter.
        if (match.captured(2).compare(QLatin1String(known.section), Qt::CaseInsensitive) == 0
            && distance(key, name) <= 2)
            return warning + QStringLiteral(" (читается %1)").arg(name);
    }
    return warning;
}

QString onOff(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("(не задано: нет)");
    return value == QLatin1String("1") ? QStringLiteral("1 (да)") : QStringLiteral("«%1» (нет: включает только 1)").arg(value);
}

} // namespace

ConfigInspection inspectConfig(const CommandLine& commandLine, const ConfigLocations& locations)
{
    ConfigInspection inspection;
    inspection.file = configFilePath(commandLine, locations);
    // Follows the order of configFilePath. The path beside the executable is also its last resort,
    // so isFile() tells a file found there from one still to be written.
    if (!commandLine.configPath.isEmpty())
        inspection.why = QStringLiteral("назван ключом --config");
    else if (inspection.file == locations.besideExecutable && QFileInfo(locations.besideExecutable).isFile())
        inspection.why = QStringLiteral("лежит рядом с программой и читается первым");
    else if (inspection.file == locations.installed)
        inspection.why = QStringLiteral("установленный файл настроек");
    else
        inspection.why = QStringLiteral("файла нет: программа запишет его со значениями по умолчанию");

    // Returning here leaves the settings empty and kioskWouldStart at its default false, so the
    // printed verdict is a refusal.
    if (const QString fault = configFileFault(inspection.file); !fault.isEmpty()) {
        inspection.problems.append(QStringLiteral("файл не читается: %1; программа не запустится").arg(fault));
        return inspection;
    }
    const bool exists = QFileInfo::exists(inspection.file);
    const platform::IniFile file(inspection.file);
    const platform::IniFile::Snapshot reading(file); // a huge file is read once
    int ignoredRootLine = 0;
    if (exists) {
        const ConfigReport report = checkConfig(file);
        for (const QString& warning : report.warnings)
            inspection.problems.append(withSpelling(warning));
        ignoredRootLine = report.ignoredRootLine;
    }
    const auto value = [&](const KnownKey& known) {
        return exists ? file.readString(QString::fromLatin1(known.section), QString::fromLatin1(known.key),
                                        QString::fromUtf8(known.byDefault))
                      : QString::fromUtf8(known.byDefault);
    };
    QString root;
    bool unrestricted = false;
    for (const KnownKey& known : kKeys) {
        const QString key = QString::fromLatin1(known.key);
        QString shown = value(known);
        if (key == u"AccesedPath") {
            // Only the first line counts, as in FormCreate, which takes the first block of its
            // memo.
            root = shown.section(u'\n', 0, 0);
            shown = root.isEmpty() ? QStringLiteral("(пусто: без ограничения)") : root;
        } else if (key == u"DocumentApps") {
            shown = shown.isEmpty() ? QStringLiteral("(любые: приложение рабочего стола)") : shown;
        } else if (key == u"ClubName") {
            shown = QStringLiteral("%1 (заголовок: «Zavel Explorer - %1»)").arg(shown);
        } else {
            // Read before onOff turns the value into display text, which would no longer equal
            // "1".
            if (key == u"AllowUnrestricted")
                unrestricted = shown == QLatin1String("1");
            shown = onOff(shown);
        }
        inspection.settings.append(QStringLiteral("%1/%2 = %3").arg(QLatin1String(known.section), key, shown));
    }

    bool kiosk = true;
    if (!root.isEmpty() && !FolderExists(root)) {
        inspection.problems.append(QStringLiteral("папка AccesedPath не найдена: %1; программа не запустится").arg(root));
        kiosk = false;
    }
    // Tested before the unrestricted switch, as in the TMainForm constructor: AllowUnrestricted=1
    // does not excuse a root named on an unread line.
    if (root.isEmpty() && ignoredRootLine > 0) {
        inspection.problems.append(QStringLiteral("строка %1: папка для посетителей задана там, где её не читают; "
                                                  "сеанс клуба не запустится")
                                       .arg(ignoredRootLine));
        kiosk = false;
    } else if (root.isEmpty() && !unrestricted) {
        inspection.problems.append(QStringLiteral("AccesedPath не задан: сеанс клуба не запустится "
                                                  "(без ограничения — только с AllowUnrestricted=1)"));
        kiosk = false;
    }
    inspection.kioskWouldStart = kiosk;
    return inspection;
}

QString formatConfigInspection(const ConfigInspection& inspection)
{
    QString text = QStringLiteral("Файл настроек: %1\n  (%2)\n\nНастройки:\n").arg(inspection.file, inspection.why);
    for (const QString& setting : inspection.settings)
        text += QStringLiteral("  %1\n").arg(setting);
    text += inspection.problems.isEmpty() ? QStringLiteral("\nЗамечаний нет.\n") : QStringLiteral("\nЗамечания:\n");
    for (const QString& problem : inspection.problems)
        text += QStringLiteral("  %1\n").arg(problem);
    // The verdict follows the flag, not the list above it: an unknown key is listed as a problem
    // but does not by itself stop the session.
    text += inspection.kioskWouldStart ? QStringLiteral("\nСеанс клуба запустится.\n")
                                       : QStringLiteral("\nСеанс клуба не запустится.\n");
    return text;
}
