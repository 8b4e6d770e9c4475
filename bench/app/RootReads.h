#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>

class ShellEngine;

namespace bench {

// Counts the reads of one folder the program starts, by any pane or
// service. The namespace tells one observer of every file-system folder an
// enumeration starts on; the change registry is that observer (it watches
// such folders). While this object lives it stands in for the registry:
// it counts the reads of `folder` and hands every report on to the
// registry, so the program behaves as without it. Its end gives the
// registry its observer back.
//
// A read is counted when it starts, not when it reaches the folder's end:
// the start is what the namespace reports, so nothing is added to the
// program to count, and every reader of a folder (the list's population,
// the tree's expansion and refresh) reads it to its end unless it is
// superseded; one given up half-way still cost its part and is counted.
class RootReads {
public:
    // `engine` must have started and outlive this object; called on the
    // application's thread (the registry is made there).
    RootReads(const ShellEngine& engine, const QByteArray& folder);
    ~RootReads();
    RootReads(const RootReads&) = delete;
    RootReads& operator=(const RootReads&) = delete;

    int count() const { return m_count->load(); }

private:
    const ShellEngine& m_engine;
    std::shared_ptr<std::atomic<int>> m_count = std::make_shared<std::atomic<int>>(0);
};

} // namespace bench
