#pragma once

#include <QString>

#include <functional>

class TMainForm;

namespace bench {

// What one burst of changes cost the window.
struct BurstFigures {
    bool complete = false;       // both panes reached the final state
    double cpuSeconds = 0;       // the window's processor time, start of the burst until it settled
    double shownSeconds = 0;     // last change until both panes showed the final state
    double longestStallMs = 0;   // the longest the event loop went without running a 5 ms timer
    double stallWorkMs = 0;      // how much of it the window's thread ran (the rest it waited for a core)
    double changeSeconds = 0;    // how long making the changes took
    int rootReads = -1;          // reads of the open root started during the burst (-1: not counted)
};

// Runs `makeChanges` on a thread of its own while the window's event loop
// runs, and watches: `shown` is asked every 5 ms once the changes are made;
// the burst ends when it has answered true and the process has used less
// than 30 ms of processor time in the last second (or after 60 s). The
// changing thread's own processor time is not counted.
BurstFigures runBurst(const std::function<void()>& makeChanges, const std::function<bool()>& shown);

// Runs the event loop until `ready` answers true (checked every 10 ms) and
// then one more quiet second; false after `timeoutSeconds` without it.
bool settle(const std::function<bool()>& ready, int timeoutSeconds = 120);

// The child process's part of the benchmark: opens the real main window
// with `configPath`, then creates `count` files in its root, removes them,
// and creates them in the root's sub-folder "Папка" with that folder open
// and selected, each three times; prints one line per kind of burst, the
// medians of its runs (the longest stall of all, the most reads of the
// root of all), on standard output.
int runBurstScenarios(const QString& configPath, const QString& root, int count);

// The child process's part for the reads at opening: opens the real main
// window with `configPath` on `root`, which holds `entries` entries, waits
// until both panes show them and the window is quiet, and prints how many
// reads of the root were started meanwhile.
int runOpenReads(const QString& configPath, const QString& root, int entries);

// The child process's part for the list alone: the time to show a folder
// of many entries in the icon style, best of three.
int runListPopulate(const QString& folder);

} // namespace bench
