// Copies 1 GiB as one file and 10,000 small files, once with the file
// operations and once with `cp -r` followed by `sync -f` (the engine only
// reports success once the data is on the device, so cp is timed to the
// same point), on the same disk, and prints the throughput ratio; then the
// file operations again as the window runs them under a root, every path
// reached beneath the root's handle.
#include "platform/fileops/FileOperationRunner.h"
#include "platform/paths/RootHandle.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void writeFile(const std::string& path, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + size);
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = std::min(block.size(), size - done);
        if (::write(fd, block.data(), n) != ssize_t(n))
            break;
        done += n;
    }
    ::close(fd);
}

void shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

double engineSeconds(const std::string& source, const std::string& dest, const std::string& root = {})
{
    platform::FileOperationRequest request;
    if (!root.empty())
        request.rootHandle = platform::RootHandle::open(QByteArray::fromStdString(root));
    request.kind = platform::FileOperationKind::Copy;
    request.sources = {QByteArray::fromStdString(source)};
    request.destination = QByteArray::fromStdString(dest);
    platform::PolicyInteraction policy;
    QElapsedTimer clock;
    clock.start();
    const auto result = platform::runFileOperation(request, policy);
    if (result.outcome != platform::FileOperationOutcome::Done)
        std::fprintf(stderr, "engine copy did not complete\n");
    return clock.nsecsElapsed() / 1e9;
}

double cpSeconds(const std::string& source, const std::string& dest)
{
    QElapsedTimer clock;
    clock.start();
    shell("cp -r '" + source + "' '" + dest + "/' && sync -f '" + dest + "'");
    return clock.nsecsElapsed() / 1e9;
}

void compare(const char* label, const std::string& work, const std::string& source, double megabytes)
{
    shell("sync");
    const std::string engineDest = work + "/engine";
    const std::string beneathDest = work + "/beneath";
    const std::string cpDest = work + "/cp";
    ::mkdir(engineDest.c_str(), 0755);
    ::mkdir(beneathDest.c_str(), 0755);
    ::mkdir(cpDest.c_str(), 0755);
    // Each copy is removed before the next one starts: a disk still busy
    // with the last gigabyte would slow whichever copy came third.
    const double cp = cpSeconds(source, cpDest);
    shell("rm -rf '" + cpDest + "'/* && sync");
    const double engine = engineSeconds(source, engineDest);
    shell("rm -rf '" + engineDest + "'/* && sync");
    const double beneath = engineSeconds(source, beneathDest, work);
    std::printf("%-22s cp -r: %7.2f s (%7.1f MB/s)   engine: %7.2f s (%7.1f MB/s)   ratio %.2f   "
                "beneath the root: %7.2f s (%7.1f MB/s)\n",
                label, cp, megabytes / cp, engine, megabytes / engine, cp / engine, beneath, megabytes / beneath);
    shell("rm -rf '" + engineDest + "' '" + beneathDest + "' '" + cpDest + "'");
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string base = argc > 1 ? argv[1] : "/var/tmp";
    std::string work = base + "/zavel-fileops-bench-XXXXXX";
    if (!::mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string large = work + "/large";
    ::mkdir(large.c_str(), 0755);
    writeFile(large + "/one-gib.bin", std::size_t(1) << 30);
    compare("1 GiB, one file", work, large, 1024);

    const std::string small = work + "/small";
    ::mkdir(small.c_str(), 0755);
    for (int folder = 0; folder < 100; ++folder) {
        const std::string sub = small + "/d" + std::to_string(folder);
        ::mkdir(sub.c_str(), 0755);
        for (int i = 0; i < 100; ++i)
            writeFile(sub + "/f" + std::to_string(i), 4096 + std::size_t(i) * 37);
    }
    compare("10,000 small files", work, small, 10000 * (4096 + 50 * 37) / 1e6);
    shell("rm -rf '" + work + "'");
    return 0;
}
