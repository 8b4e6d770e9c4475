/*
 * Starts a program that outlives and is independent of the caller, from names that may be
 * arbitrary bytes. startDetached passes the request to QProcess if every piece survives QString,
 * and otherwise to startDetachedRaw, which forks twice and learns through a pipe whether execve
 * succeeded.
 */
#include "platform/launch/ProcessStart.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool survivesQString(const QByteArray& bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

namespace {

// C strings end at the first NUL, so execve and chdir would act on a shortened name.
bool holdsNul(const QByteArray& bytes)
{
    return bytes.contains('\0');
}

// Writes errno to the pipe and leaves; only async-signal-safe calls.
[[noreturn]] void failChild(int fd)
{
    // Saved first, because write may itself change errno.
    const int error = errno;
    ssize_t ignored = ::write(fd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

} // namespace

bool startDetachedRaw(const StartRequest& request)
{
    if (request.program.isEmpty() || holdsNul(request.program) || holdsNul(request.workingDirectory))
        return false;
    for (const QByteArray& argument : request.arguments) {
        if (holdsNul(argument))
            return false;
    }

    // Everything the children need is prepared before fork: after it, only
    // async-signal-safe calls are allowed.
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(request.arguments.size()) + 1);
    storage.push_back(request.program);
    for (const QByteArray& argument : request.arguments)
        storage.push_back(argument);
    std::vector<char*> argv;
    // data() gives each copy its own writable buffer, as argv needs; storage must stay untouched
    // from here until execve.
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    const QByteArray program = request.program;
    const QByteArray directory = request.workingDirectory;
    const char* programPath = program.constData();
    const char* directoryPath = directory.isEmpty() ? nullptr : directory.constData();

    // A successful execve closes the program's write end, so the parent reads end of file; a
    // failure sends errno instead. The parent has to close its own write end before reading, or
    // the read would never end.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        // The middle process exits at once, so the program is not the caller's child and leaves it
        // no zombie. Not being the session leader, it cannot acquire a controlling terminal
        // either.
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            failChild(report[1]);
        if (grandchild > 0)
            ::_exit(0);
        // The program gets the default signal dispositions and an empty mask.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        // An ignored SIGPIPE would stay ignored across execve.
        sigemptyset(&defaults.sa_mask);
        ::sigaction(SIGPIPE, &defaults, nullptr);
        if (directoryPath && ::chdir(directoryPath) != 0)
            failChild(report[1]);
        ::execve(programPath, argv.data(), environ);
        failChild(report[1]);
    }

    ::close(report[1]);
    int status = 0;
    // Waits only for the short-lived middle process, not for the program.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Nothing read: the pipe closed at execve, the program runs.
    return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool startDetached(const StartRequest& request)
{
    if (request.program.isEmpty() || holdsNul(request.program) || holdsNul(request.workingDirectory))
        return false;
    // One lossy piece sends the whole request the raw way: byte 0xFF decodes to U+FFFD and would
    // come back as three other bytes.
    bool lossless = survivesQString(request.program) && survivesQString(request.workingDirectory);
    QStringList arguments;
    for (const QByteArray& argument : request.arguments) {
        if (holdsNul(argument))
            return false;
        lossless = lossless && survivesQString(argument);
        arguments << QFile::decodeName(argument);
    }
    if (!lossless)
        return startDetachedRaw(request);
    return QProcess::startDetached(QFile::decodeName(request.program), arguments,
                                   QFile::decodeName(request.workingDirectory));
}

} // namespace platform
