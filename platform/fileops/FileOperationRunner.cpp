/*
 * Moves an engine run to a worker thread and its change events back to the caller's. The worker
 * appends events to m_changes and finally stores m_result and m_finished, all under m_mutex;
 * wait() alternates between sleeping on the condition and draining the queue. The file system,
 * Trash path and sink are read without that lock, so they must be set before start().
 */
#include "platform/fileops/FileOperationRunner.h"

#include "platform/fileops/BeneathRootFileSystem.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/fileops/FileSystem.h"

namespace platform {

FileOperationRunner::FileOperationRunner(FileOperationRequest request)
    : m_request(std::move(request))
{
}

FileOperationRunner::~FileOperationRunner()
{
    // Destroying a joinable std::thread would terminate the process. It isn't joinable if start()
    // never ran or wait() already joined it.
    if (m_thread.joinable()) {
        m_cancel.cancel();
        m_thread.join();
    }
}

void FileOperationRunner::start(FileOperationInteraction& interaction)
{
    if (!m_fileSystem)
        m_fileSystem = std::make_shared<FileSystem>();
    // Comes after the default is chosen, because the rooted file system is given that one to work
    // with.
    if (m_request.rootHandle)
        m_fileSystem = std::make_shared<BeneathRootFileSystem>(m_request.rootHandle,
                                                               trashPlacesOfCurrentUser(m_homeTrash), m_fileSystem);
    m_thread = std::thread([this, &interaction] {
        ChangeSink queue = [this](long event, const QByteArray& path1, const QByteArray& path2) {
            std::lock_guard lock(m_mutex);
            m_changes.emplace_back(event, path1, path2);
        };
        FileOperationEngine engine(m_request, {*m_fileSystem, interaction, m_progress, m_cancel, queue, m_homeTrash});
        // Runs without the lock: the queue callback takes m_mutex on this same thread and would
        // deadlock.
        FileOperationResult result = engine.run();
        std::lock_guard lock(m_mutex);
        // Stored under the same lock as the flag, so whoever sees m_finished also finds the
        // result.
        m_result = std::move(result);
        m_finished = true;
        m_finishedCondition.notify_all();
    });
}

bool FileOperationRunner::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool FileOperationRunner::waitFor(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_finishedCondition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; });
}

void FileOperationRunner::deliverChanges()
{
    std::vector<Change> changes;
    {
        // Only the swap is locked, so a slow sink doesn't block the worker and may itself call
        // isFinished().
        std::lock_guard lock(m_mutex);
        changes.swap(m_changes);
    }
    // Without a sink the events taken are discarded.
    if (!m_sink)
        return;
    for (const auto& [event, path1, path2] : changes)
        m_sink(event, path1, path2);
}

FileOperationResult FileOperationRunner::wait(const std::function<void()>& tick, int tickMs)
{
    while (!waitFor(tickMs)) {
        deliverChanges();
        if (tick)
            tick();
    }
    if (m_thread.joinable())
        m_thread.join();
    // Picks up events queued after the last tick.
    deliverChanges();
    std::lock_guard lock(m_mutex);
    return m_result.value_or(FileOperationResult{});
}

FileOperationResult runFileOperation(const FileOperationRequest& request, FileOperationInteraction& interaction,
                                     const ChangeSink& sink, const std::function<void(FileOperationRunner&)>& tick,
                                     int tickMs)
{
    FileOperationRunner runner(request);
    runner.setChangeSink(sink);
    runner.start(interaction);
    // An empty tick must stay empty; wrapped in a lambda it would pass the test in wait() and
    // throw when called.
    return runner.wait(tick ? std::function<void()>([&] { tick(runner); }) : std::function<void()>(), tickMs);
}

} // namespace platform
