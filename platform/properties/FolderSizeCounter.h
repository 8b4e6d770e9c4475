#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace platform {

// What lies inside counted folders.
struct FolderTotals {
    std::uint64_t bytes = 0;   // sizes of everything that is not a folder
    std::uint64_t files = 0;   // files, shortcuts (as themselves) and special files
    std::uint64_t folders = 0; // sub-folders, at any depth
    bool someUnreadable = false;

    std::uint64_t objects() const { return files + folders; }
    FolderTotals& operator+=(const FolderTotals& other);
};

// Counts the contents of folders on a thread of its own, started by the
// constructor. Nothing is ever followed: entries are read with lstat, so a
// symbolic link counts as itself and no link can lead the count in a
// circle. The count stays on each folder's own file system: a file system
// mounted below is counted as one folder, not entered (so "/" does not
// count /proc or a club's network shares). Folders that cannot be read are
// skipped and flagged.
class FolderSizeCounter {
public:
    // `finished` runs on the counting thread once everything was counted;
    // it does not run after cancel().
    explicit FolderSizeCounter(std::vector<QByteArray> folders, std::function<void()> finished = {});
    // Cancels and waits for the thread; it stops after the entry at hand.
    ~FolderSizeCounter();
    FolderSizeCounter(const FolderSizeCounter&) = delete;
    FolderSizeCounter& operator=(const FolderSizeCounter&) = delete;

    // The totals so far; final once isFinished().
    FolderTotals totals() const;
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }

private:
    void run();
    void countFolder(const QByteArray& root);
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    const std::vector<QByteArray> m_roots;
    const std::function<void()> m_onFinished;
    std::atomic<bool> m_cancelled {false};
    std::atomic<bool> m_finished {false};
    std::atomic<std::uint64_t> m_bytes {0};
    std::atomic<std::uint64_t> m_files {0};
    std::atomic<std::uint64_t> m_folders {0};
    std::atomic<bool> m_someUnreadable {false};
    std::thread m_thread; // last: it starts once everything above exists
};

} // namespace platform
