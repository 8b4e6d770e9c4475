// Entry of every test executable: one QApplication and one application
// object for the whole run, then GoogleTest.
#include "platform/core/Application.h"
#include "tests/support/Unprivileged.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Allocations that fontconfig and Qt's platform plugins keep for the life
// of the process; our own leaks must still show.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:FcConfig\n"
           "leak:libqoffscreen.so\n"
           "leak:libqxcb.so\n"
           "leak:libdbus-1.so\n";
}

// The sanitizer runtime of this toolchain (GCC 12) follows the dynamic
// thread-local blocks of libraries loaded at run time (Qt's image plugins,
// libjpeg) through its interception of __tls_get_addr, and can take a bogus
// range from one at the leak check at exit: its tracer then crashes on an
// address such as 0x11a0 after every test has passed. Without the
// interception those blocks are scanned as part of their threads' memory.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

namespace {

int gRunResult = 1; // what main returns; until the tests ran, a failure

// The process's threads besides the one asking, as the kernel lists them:
// a thread leaves the list only once it has ended completely.
int otherThreads()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        count += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(tasks);
    return count - 1;
}

// The leak check at exit stops every thread and reads its stack and its
// thread-local blocks; a thread that is ending at that moment can crash the
// check itself ("Tracer caught signal 11"), and a busy machine makes that
// moment long. Threads do end that late: Qt's pool threads (the raster
// engine fills large areas on them) are waited for as the application
// object goes, but their own teardown runs on after that wait; a thumbnail
// worker left behind by its pool ends whenever its call does. So the run
// ends only when every other thread has ended. This runs after the
// statics made during the run are destroyed (the exit handlers run in
// reverse order) and before the leak check, which was registered before
// main. A thread still there after a generous wait is caught for good: the
// run ends failed, without a check that would crash on it.
void waitForTheOtherThreads()
{
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (otherThreads() > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "test run: %d thread(s) still running at the end; ending without the leak check\n",
                         otherThreads());
            std::fflush(nullptr);
            std::_Exit(gRunResult != 0 ? gRunResult : 1);
        }
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    std::atexit(waitForTheOtherThreads);
    dropPrivilegesIfAsked();
    // Headless, and no message box may ever wait for a click.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZAVEL_AUTO_DISMISS_DIALOGS"))
        qputenv("ZAVEL_AUTO_DISMISS_DIALOGS", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qtApplication(argc, argv);
    platform::Application application;
    application.setTitle(QStringLiteral("Zavel Explorer"));
    gRunResult = RUN_ALL_TESTS();
    return gRunResult;
}
