// Entry of every test executable: one QApplication and one application
// object for the whole run, then GoogleTest.
#include "platform/core/Application.h"
#include "tests/support/Unprivileged.h"

#include <QApplication>

#include <gtest/gtest.h>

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

int main(int argc, char* argv[])
{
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
    return RUN_ALL_TESTS();
}
