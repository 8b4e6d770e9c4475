/*
 * Launches a program, polls its processor time through Linux's /proc until a quiet second passes,
 * then looks back through the samples for the moment the work ended. Peak memory is read while the
 * process still exists, and only then is it ended.
 */
#include "bench/app/OpenMeter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <vector>
#include <unistd.h>

namespace bench {
namespace {

constexpr int kSampleMs = 20;
constexpr qint64 kQuietWindowMs = 1000;
constexpr double kQuietCpuSeconds = 0.02;

// User + system time of a running process, in seconds; -1 when it is gone.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Splitting after the ')' puts field 3, the state, at index 0, so utime and stime (fields 14
    // and 15) land at 11 and 12.
    const QByteArray text = stat.readAll();
    // The command name may hold blanks; the fields follow its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble(); // utime, stime
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double peakResidentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives this high-water mark in kB, so 56320 becomes 55.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

OpenFigures measureUntilIdle(const QString& program, const QStringList& arguments, int timeoutSeconds)
{
    OpenFigures figures;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Started before the launch, so process creation counts towards the wall time.
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return figures;
    const qint64 pid = process.processId();

    struct Sample {
        qint64 ms;
        double cpu;
    };
    std::vector<Sample> samples;
    std::size_t windowStart = 0; // first sample of the last second
    while (clock.elapsed() < timeoutSeconds * 1000) {
        QThread::msleep(kSampleMs);
        const double cpu = processorSeconds(pid);
        if (cpu < 0)
            return figures; // it ended by itself: something went wrong
        const qint64 now = clock.elapsed();
        samples.push_back({now, cpu});
        // Drops samples older than the window: at 1500 ms the oldest kept is from 500 ms or later,
        // and it must be from 520 ms or earlier to count as a whole window.
        while (now - samples[windowStart].ms > kQuietWindowMs)
            ++windowStart;
        const bool wholeWindow = now - samples[windowStart].ms >= kQuietWindowMs - kSampleMs;
        if (wholeWindow && now > kQuietWindowMs && cpu - samples[windowStart].cpu <= kQuietCpuSeconds) {
            figures.ok = true;
            break;
        }
    }
    // Settled: the last step that used the processor before the quiet second.
    for (std::size_t i = std::min(windowStart, samples.size() - 1); i > 0; --i) {
        if (samples[i].cpu > samples[i - 1].cpu) {
            figures.wallSeconds = static_cast<double>(samples[i].ms) / 1000.0;
            figures.cpuSeconds = samples[i].cpu;
            break;
        }
    }
    figures.peakMegabytes = peakResidentMegabytes(pid);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return figures;
}

} // namespace bench
