/*
 * Puts progress snapshots into Russian words and estimates speed and remaining time. The text
 * functions keep no state and build on one another: speed() reuses size(), and phaseText() falls
 * back to operationTitle(). ProgressMeter does keep state: sample() updates a smoothed speed, and
 * secondsLeft() divides the remaining bytes by it. Its -1 for an unknown time becomes an empty
 * string in timeLeft().
 */
#include "platform/fileops/ProgressText.h"

#include "platform/fileops/FileNames.h"

#include <QLocale>
#include <QStringList>

namespace platform {
namespace progresstext {

QString size(qint64 bytes)
{
    const QLocale russian(QLocale::Russian);
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Stops at the last unit, so larger values just grow there. 1536 bytes gives 1.5 and shows as
    // "1,5 КБ"; from 10 on the decimal is dropped, so 20480 bytes is "20 КБ".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(russian.toString(value, 'f', value < 10 ? 1 : 0), QString::fromUtf8(units[unit]));
}

QString objects(qint64 count)
{
    const qint64 tens = count % 100;
    const qint64 ones = count % 10;
    // The last two digits are tested first because 11 to 14 break the last-digit rule: 112 takes
    // "объектов", while 21 takes "объект" and 23 "объекта".
    const char* noun = (tens >= 11 && tens <= 14) || ones == 0 || ones >= 5 ? "объектов"
        : ones == 1                                                          ? "объект"
                                                                             : "объекта";
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::Russian).toString(count), QString::fromUtf8(noun));
}

QString place(const QByteArray& path, const QList<QByteArray>& roots)
{
    const QByteArray plain = filenames::withoutTrailingSlash(path);
    for (const QByteArray& root : roots) {
        const QByteArray folder = filenames::withoutTrailingSlash(root);
        // The first root that contains the path decides the result; an empty root is passed over.
        if (folder.isEmpty() || !filenames::isSameOrInside(plain, folder))
            continue;
        QStringList names{filenames::displayName(filenames::baseName(folder))};
        if (plain.size() > folder.size()) {
            // The names start after the root and its slash. The root "/" is itself that slash, so
            // there the cut is at 1.
            for (const QByteArray& name : plain.mid(folder == "/" ? 1 : folder.size() + 1).split('/'))
                names.append(filenames::displayName(name));
        }
        // Empty names would leave bare separators in the joined text.
        names.removeAll(QString());
        return names.join(QStringLiteral(" › "));
    }
    return filenames::displayName(plain);
}

QString speed(double bytesPerSecond)
{
    return QStringLiteral("%1/с").arg(size(qint64(bytesPerSecond)));
}

QString timeLeft(qint64 seconds)
{
    if (seconds < 0)
        return QString();
    if (seconds < 60)
        return QStringLiteral("осталось %1 с").arg(seconds);
    // 125 seconds gives 2 and a zero-padded 05; from an hour on the seconds are dropped, so 3900
    // reads as 1 h 05 min.
    if (seconds < 3600)
        return QStringLiteral("осталось %1 мин %2 с").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("осталось %1 ч %2 мин").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString operationTitle(FileOperationKind kind)
{
    switch (kind) {
    case FileOperationKind::Copy: return QStringLiteral("Копирование");
    case FileOperationKind::Move: return QStringLiteral("Перемещение");
    case FileOperationKind::Link: return QStringLiteral("Создание ссылок");
    case FileOperationKind::Trash: return QStringLiteral("Перемещение в корзину");
    case FileOperationKind::Delete: return QStringLiteral("Удаление");
    case FileOperationKind::Restore: return QStringLiteral("Восстановление");
    case FileOperationKind::EmptyTrash: return QStringLiteral("Очистка корзины");
    case FileOperationKind::Rename: return QStringLiteral("Переименование");
    case FileOperationKind::NewFolder: return QStringLiteral("Создание папки");
    }
    return QString();
}

QString phaseText(const FileOperationProgress& progress)
{
    switch (progress.phase) {
    case FileOperationPhase::Preparing: return QStringLiteral("Подготовка…");
    case FileOperationPhase::Syncing: return QStringLiteral("Завершение записи…");
    case FileOperationPhase::Working:
    case FileOperationPhase::Finished: break;
    }
    return operationTitle(progress.kind);
}

} // namespace progresstext

void ProgressMeter::sample(qint64 elapsedMs, qint64 bytesDone)
{
    // The first snapshot, or one whose time has not advanced, just renews the baseline; this also
    // avoids dividing by zero.
    if (m_lastMs >= 0 && elapsedMs > m_lastMs) {
        const double instant = double(bytesDone - m_lastBytes) * 1000.0 / double(elapsedMs - m_lastMs);
        // The first measurement counts in full, later ones for 30 percent: 1000 followed by 2000
        // gives 1300.
        m_speed = m_speed <= 0 ? instant : 0.7 * m_speed + 0.3 * instant;
        // A byte count that went backwards gives a negative speed; at zero the next measurement
        // counts in full again.
        if (m_speed < 0)
            m_speed = 0;
    }
    m_lastMs = elapsedMs;
    m_lastBytes = bytesDone;
}

qint64 ProgressMeter::secondsLeft(qint64 bytesDone, qint64 bytesTotal) const
{
    if (m_speed < 1 || bytesTotal <= 0)
        return -1;
    // Adding 0.5 rounds to the nearest second: 2500 bytes at 1000 per second gives 3. A count
    // beyond the total leaves 0.
    return qint64(double(qMax<qint64>(bytesTotal - bytesDone, 0)) / m_speed + 0.5);
}

} // namespace platform
