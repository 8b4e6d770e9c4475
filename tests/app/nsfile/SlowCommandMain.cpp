// Test-only stand-in for zavel-ns: runs one file command with writes slowed
// down, so a test can interrupt it in the middle.
#include "app/nsfile/FileCommands.h"
#include "platform/fileops/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

class SlowFileSystem : public platform::FileSystem {
public:
    int write(int fd, const char* buffer, std::size_t size, std::size_t& done) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return FileSystem::write(fd, buffer, size < 65536 ? size : 65536, done);
    }
    int copyRange(int, int, std::size_t, std::size_t&) override { return EXDEV; }
};

} // namespace

int main(int argc, char* argv[])
{
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    nsfile::FileCommandEnvironment environment;
    environment.fileSystem = std::make_shared<SlowFileSystem>();
    environment.progressDelayMs = 0;
    return nsfile::runFileCommand(args, environment);
}
