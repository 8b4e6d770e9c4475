#pragma once

#include "platform/fileops/FileOperation.h"

#include <QString>

namespace platform {

// Russian texts for sizes, speeds and remaining times, shared by the
// progress dialog and command-line progress.
namespace progresstext {

QString size(qint64 bytes);                 // "512 байт", "1,5 МБ"
QString objects(qint64 count);              // "1 объект", "3 объекта", "5 000 объектов"
// Where `path` is, as a visitor knows it: below the administrator's root
// (spelt as any of `roots`: as given, as resolved; none: no root) its names
// from the root's own on, joined by " › " ("Игры › GTA V › a.rpf");
// elsewhere the whole path.
QString place(const QByteArray& path, const QList<QByteArray>& roots);
QString speed(double bytesPerSecond);       // "12,3 МБ/с"
QString timeLeft(qint64 seconds);           // "осталось 2 мин 05 с"
QString operationTitle(FileOperationKind kind);   // "Копирование", …
QString phaseText(const FileOperationProgress& progress); // "Завершение записи…" while syncing

} // namespace progresstext

// Speed and remaining time from successive progress snapshots, smoothed so
// the numbers do not jump with every chunk.
class ProgressMeter {
public:
    // `elapsedMs` since the operation started.
    void sample(qint64 elapsedMs, qint64 bytesDone);
    double bytesPerSecond() const { return m_speed; }
    // -1 while unknown.
    qint64 secondsLeft(qint64 bytesDone, qint64 bytesTotal) const;

private:
    qint64 m_lastMs = -1;
    qint64 m_lastBytes = 0;
    double m_speed = 0;
};

} // namespace platform
