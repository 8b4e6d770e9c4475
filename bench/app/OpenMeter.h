#pragma once

#include <QString>
#include <QStringList>

namespace bench {

// What a program cost from its start until it stopped using the processor.
struct OpenFigures {
    bool ok = false;
    double wallSeconds = 0;  // start until the last moment it used the processor
    double cpuSeconds = 0;   // user + system time until then
    double peakMegabytes = 0; // the most resident memory it ever had
};

// Starts `program` (headless), samples its processor time every 20 ms and
// takes it as settled once a whole second passes with at most 20 ms of
// processor time used; then ends it. Gives up after `timeoutSeconds`.
OpenFigures measureUntilIdle(const QString& program, const QStringList& arguments, int timeoutSeconds = 120);

} // namespace bench
