#pragma once

#include "platform/fileops/ChangeEvents.h"
#include "platform/fileops/FileOperation.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

namespace platform {

class FileSystem;

// Runs one file operation on a thread of its own while the caller waits.
// Changes the operation makes are queued and handed to the change sink on
// the caller's thread (deliverChanges, and always before wait returns), in
// order; progress and the cancel flag may be read and set from anywhere.
class FileOperationRunner {
public:
    explicit FileOperationRunner(FileOperationRequest request);
    ~FileOperationRunner(); // cancels and joins a still running operation

    FileOperationRunner(const FileOperationRunner&) = delete;
    FileOperationRunner& operator=(const FileOperationRunner&) = delete;

    void setChangeSink(ChangeSink sink) { m_sink = std::move(sink); }
    // The system calls to use; the real ones when not set.
    void setFileSystem(std::shared_ptr<FileSystem> fileSystem) { m_fileSystem = std::move(fileSystem); }
    // Where the home Trash is; $XDG_DATA_HOME/Trash when not set.
    void setHomeTrash(const QByteArray& path) { m_homeTrash = path; }

    const FileOperationRequest& request() const { return m_request; }
    CancelFlag& cancelFlag() { return m_cancel; }
    FileOperationProgress progress() const { return m_progress.snapshot(); }

    // Starts the operation; `interaction` must outlive it.
    void start(FileOperationInteraction& interaction);
    bool isFinished() const;
    // Waits up to `timeoutMs` for the end; true when it has ended.
    bool waitFor(int timeoutMs);
    void deliverChanges();
    // Waits for the end, delivering changes and calling `tick` (if any)
    // every `tickMs`, then returns the result.
    FileOperationResult wait(const std::function<void()>& tick = {}, int tickMs = 100);

private:
    using Change = std::tuple<long, QByteArray, QByteArray>;

    const FileOperationRequest m_request;
    ChangeSink m_sink;
    std::shared_ptr<FileSystem> m_fileSystem;
    QByteArray m_homeTrash;
    CancelFlag m_cancel;
    ProgressState m_progress;

    mutable std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
    bool m_finished = false;
    std::vector<Change> m_changes;
    std::optional<FileOperationResult> m_result;
    std::thread m_thread;
};

// Runs `request` to its end without a user: decisions from `policy`,
// `tick` called about every `tickMs` while it runs (for progress output).
FileOperationResult runFileOperation(const FileOperationRequest& request, FileOperationInteraction& interaction,
                                     const ChangeSink& sink = {}, const std::function<void(FileOperationRunner&)>& tick = {},
                                     int tickMs = 200);

} // namespace platform
