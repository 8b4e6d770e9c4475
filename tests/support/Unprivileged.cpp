/*
 * Lets a test run by root repeat one test as an ordinary user. runSelfUnprivileged() starts the
 * same executable with a marker variable and a filter for that test, and in the child
 * dropPrivilegesIfAsked() sees the marker and gives up root. The child's exit code brings the
 * result back.
 */
#include "tests/support/Unprivileged.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr const char* kDropVariable = "ZAVEL_TEST_DROP_PRIVILEGES";
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

int runSelfUnprivileged(const QString& fullName)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kDropVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + fullName});
    if (!child.waitForFinished(120000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

void dropPrivilegesIfAsked()
{
    if (!std::getenv(kDropVariable) || ::geteuid() != 0)
        return;
    // The groups go first: after setuid() the process no longer has the right to change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) {
        std::perror("dropping privileges");
        std::exit(3);
    }
    // Qt's runtime folder must belong to the user; let it pick a fresh one.
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", "/tmp", 1);
}
