#pragma once

#include "platform/fileops/ChangeEvents.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/fileops/FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

// Raw-byte helpers for file operation tests.
namespace fileops_test {

bool writeFile(const QByteArray& path, const QByteArray& content, mode_t mode = 0644);
QByteArray readFile(const QByteArray& path, bool* ok = nullptr);
bool exists(const QByteArray& path);
bool makeFolder(const QByteArray& path, mode_t mode = 0755);
// Names in a folder, sorted.
QList<QByteArray> listing(const QByteArray& folder);
// Every name below `folder` holding a temporary part (".zavel-").
QList<QByteArray> leftovers(const QByteArray& folder);
// Removes a tree whatever its modes and names.
void removeAll(const QByteArray& path);

// A temporary folder removed with everything in it, whatever the names.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
};

// A pattern of `size` bytes that differs from file to file by `seed`.
QByteArray pattern(qint64 size, int seed);

// A tmpfs of `sizeKiB` mounted on a new folder for the test's lifetime;
// unmounted (lazily when busy) and removed in the destructor.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(int sizeKiB, const QByteArray& options = {});
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }
    const QByteArray& path() const { return m_path; }
    bool remountReadOnly();

private:
    QByteArray m_path;
    bool m_mounted = false;
    QString m_why;
};

#define REQUIRE_TMPFS(fs)                                                                                   \
    if (!(fs).isMounted())                                                                                  \
        GTEST_SKIP() << "cannot mount a tmpfs here (" << (fs).why().toStdString()                          \
                     << "); this case needs a real second file system"

// The real system calls, with a hook that may fail any of them: the hook
// gets the call's name and path (empty for descriptor calls) and returns an
// errno value to fail with, or 0 to let the call run.
class FaultyFileSystem : public platform::FileSystem {
public:
    using Hook = std::function<int(const char* call, const QByteArray& path)>;
    Hook hook;
    std::vector<std::pair<QByteArray, QByteArray>> calls; // call name, path — when `record` is set
    bool record = false;

    int lstat(const QByteArray& p, struct stat& i) override { return check("lstat", p) ?: FileSystem::lstat(p, i); }
    int listDirectory(const QByteArray& p, QList<QByteArray>& n) override
    {
        return check("listDirectory", p) ?: FileSystem::listDirectory(p, n);
    }
    int freeSpace(const QByteArray& p, quint64& b, quint64& i) override
    {
        return check("freeSpace", p) ?: FileSystem::freeSpace(p, b, i);
    }
    int openForReading(const QByteArray& p, int& fd) override
    {
        return check("openForReading", p) ?: FileSystem::openForReading(p, fd);
    }
    int createExclusive(const QByteArray& p, mode_t m, int& fd) override
    {
        return check("createExclusive", p) ?: FileSystem::createExclusive(p, m, fd);
    }
    int read(int fd, char* b, std::size_t s, std::size_t& d) override { return check("read", {}) ?: FileSystem::read(fd, b, s, d); }
    int write(int fd, const char* b, std::size_t s, std::size_t& d) override
    {
        return check("write", {}) ?: FileSystem::write(fd, b, s, d);
    }
    int copyRange(int f, int t, std::size_t s, std::size_t& d) override
    {
        return check("copyRange", {}) ?: FileSystem::copyRange(f, t, s, d);
    }
    int fsync(int fd) override { return check("fsync", {}) ?: FileSystem::fsync(fd); }
    int syncFileSystem(int fd) override { return check("syncFileSystem", {}) ?: FileSystem::syncFileSystem(fd); }
    int close(int fd) override { return check("close", {}) ?: FileSystem::close(fd); }
    int rename(const QByteArray& f, const QByteArray& t) override { return check("rename", t) ?: FileSystem::rename(f, t); }
    int renameNoReplace(const QByteArray& f, const QByteArray& t) override
    {
        return check("renameNoReplace", t) ?: FileSystem::renameNoReplace(f, t);
    }
    int unlink(const QByteArray& p) override { return check("unlink", p) ?: FileSystem::unlink(p); }
    int removeDirectory(const QByteArray& p) override { return check("removeDirectory", p) ?: FileSystem::removeDirectory(p); }
    int makeDirectory(const QByteArray& p, mode_t m) override { return check("makeDirectory", p) ?: FileSystem::makeDirectory(p, m); }

private:
    int check(const char* call, const QByteArray& path)
    {
        if (record)
            calls.emplace_back(call, path);
        return hook ? hook(call, path) : 0;
    }
};

using Change = std::tuple<long, QByteArray, QByteArray>;

// Runs one operation synchronously on this thread.
struct OpRun {
    platform::FileOperationRequest request;
    platform::PolicyInteraction policy;
    platform::FileSystem* fileSystem = nullptr; // real calls when null
    std::shared_ptr<platform::CancelFlag> cancel = std::make_shared<platform::CancelFlag>();
    QByteArray homeTrash;
    std::vector<Change> changes;
    platform::FileOperationResult result;

    platform::FileOperationResult go();
};

platform::FileOperationRequest request(platform::FileOperationKind kind, QList<QByteArray> sources,
                                       const QByteArray& destination = {}, const QByteArray& newName = {});

} // namespace fileops_test
