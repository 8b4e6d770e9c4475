// Entry of every test executable: one QApplication and one application
// object for the whole run, then GoogleTest.
#include "platform/core/Application.h"
#include "tests/support/Unprivileged.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    dropPrivilegesIfAsked();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication qtApplication(argc, argv);
    platform::Application application;
    application.setTitle(QStringLiteral("Zavel Explorer"));
    return RUN_ALL_TESTS();
}
