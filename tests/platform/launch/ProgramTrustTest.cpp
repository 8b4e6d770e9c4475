// Programs and launchers inside the administrator's root start only when
// the visitor's account could not have written them: the writability and
// same-file-system rule (programTrust) and openPath under OpenRules.
//
// The permission cases need files owned by another account: root builds
// the tree (owners, groups, modes, a tmpfs inside the root), then the table
// runs again as the unprivileged user nobody (tests/support/Unprivileged.h),
// who is the visitor there.
#include "platform/launch/OpenPath.h"
#include "platform/launch/ProgramTrust.h"
#include "tests/platform/launch/LaunchTestSupport.h"
#include "tests/support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace launchtest;

namespace {

constexpr uid_t kVisitor = 65534; // nobody, as runSelfUnprivileged runs
constexpr gid_t kVisitorGroup = 65534;
constexpr const char* kFixtureVariable = "ZAVEL_TEST_TRUST_FIXTURE";
constexpr const char* kMountedVariable = "ZAVEL_TEST_TRUST_USB";

const QByteArray kScript = "#!/bin/sh\nexit 0\n";

dev_t deviceOf(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

std::string nameOf(ProgramTrust trust)
{
    switch (trust) {
    case ProgramTrust::Trusted: return "Trusted";
    case ProgramTrust::VisitorWritable: return "VisitorWritable";
    case ProgramTrust::OtherFileSystem: return "OtherFileSystem";
    case ProgramTrust::OutsideRoot: return "OutsideRoot";
    case ProgramTrust::Unreadable: return "Unreadable";
    }
    return {};
}

QString visitorMessage(const char* name)
{
    return QStringLiteral("Программа «%1» не запущена: её мог изменить посетитель.").arg(QString::fromUtf8(name));
}

// The tree the table runs on, built by root (owners need root) at `base`:
//   club/                      root 0755: the root
//     games/deeper/prog        root 0755 in root 0755 folders: the administrator's
//     games/deeper/tool.desktop  a launcher of Exec=./prog, root 0755
//     group-read               root:nogroup 0750: the group may not write
//     group-file               root:nogroup 0775
//     other-file               root 0777
//     own-file                 nobody 0555: its owner may make it writable
//     open/prog                in a folder of 0777
//     open/to-admin            a link there to games/deeper/prog
//     sticky/prog              in a folder of 1777
//     group-dir/prog           in a folder root:nogroup 0775
//     own-dir/prog             in a folder of nobody, 0555
//     wide/narrow/prog         two folders down from one of 0777
//     share/game, share/game.sh  root 0755, in a folder of 0777
//     run-game.desktop         Exec=./share/game (root 0755)
//     run-script.desktop       Exec=sh share/game.sh (root 0755)
//     run-system.desktop       Exec=/bin/true (root 0755)
//     usb/prog                 on a tmpfs mounted there (when mounting works)
//   open-club/prog             a root whose own folder is 0777
class TrustTree {
public:
    explicit TrustTree(const QByteArray& base)
        : m_base(base)
    {
    }

    bool build()
    {
        return ::chmod(m_base.constData(), 0755) == 0 && dir("club", 0755) && dir("club/games", 0755)
            && dir("club/games/deeper", 0755) && file("club/games/deeper/prog", kScript, 0755)
            && file("club/games/deeper/tool.desktop", launcher("./prog"), 0755)
            && file("club/group-read", kScript, 0750, 0, kVisitorGroup)
            && file("club/group-file", kScript, 0775, 0, kVisitorGroup) && file("club/other-file", kScript, 0777)
            && file("club/own-file", kScript, 0555, kVisitor, kVisitorGroup) && dir("club/open", 0777)
            && file("club/open/prog", kScript, 0755)
            && ::symlink("../games/deeper/prog", (m_base + "/club/open/to-admin").constData()) == 0
            && dir("club/sticky", 01777) && file("club/sticky/prog", kScript, 0755)
            && dir("club/group-dir", 0775, 0, kVisitorGroup) && file("club/group-dir/prog", kScript, 0755)
            && dir("club/own-dir", 0755, kVisitor, kVisitorGroup) && file("club/own-dir/prog", kScript, 0755)
            && ::chmod((m_base + "/club/own-dir").constData(), 0555) == 0 && dir("club/wide", 0777)
            && dir("club/wide/narrow", 0755) && file("club/wide/narrow/prog", kScript, 0755)
            && dir("club/share", 0777) && file("club/share/game", kScript, 0755)
            && file("club/share/game.sh", kScript, 0755)
            && file("club/run-game.desktop", launcher("./share/game"), 0755)
            && file("club/run-script.desktop", launcher("sh share/game.sh"), 0755)
            && file("club/run-system.desktop", launcher("/bin/true"), 0755) && dir("club/usb", 0755)
            && dir("open-club", 0777) && file("open-club/prog", kScript, 0755);
    }

    // A tmpfs on club/usb, holding prog (root 0755); false when mounting is
    // not possible here.
    bool mountStick()
    {
        const QByteArray usb = m_base + "/club/usb";
        if (::mount("zavel-test-stick", usb.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
            return false;
        m_mounted = usb;
        return file("club/usb/prog", kScript, 0755);
    }

    ~TrustTree()
    {
        if (!m_mounted.isEmpty())
            ::umount2(m_mounted.constData(), MNT_DETACH);
        // Back to writable, so that the temporary tree can be removed.
        ::chmod((m_base + "/club/own-dir").constData(), 0755);
    }

private:
    static QByteArray launcher(const QByteArray& exec)
    {
        return "[Desktop Entry]\nType=Application\nName=Game\nExec=" + exec + "\n";
    }
    bool dir(const char* relative, mode_t mode, uid_t owner = 0, gid_t group = 0)
    {
        const QByteArray path = m_base + '/' + relative;
        return ::mkdir(path.constData(), 0700) == 0 && ::chown(path.constData(), owner, group) == 0
            && ::chmod(path.constData(), mode) == 0;
    }
    bool file(const char* relative, const QByteArray& content, mode_t mode, uid_t owner = 0, gid_t group = 0)
    {
        const QByteArray path = m_base + '/' + relative;
        return writeFile(path, content, 0600) && ::chown(path.constData(), owner, group) == 0
            && ::chmod(path.constData(), mode) == 0;
    }

    QByteArray m_base;
    QByteArray m_mounted;
};

TEST(ProgramTrust, WhatLiesOutsideTheRootOrCannotBeSeenIsNeverTrusted)
{
    TempTree tree;
    const QByteArray base = canonical(QFile::encodeName(tree.path()));
    const QByteArray root = base + "/club";
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    ASSERT_TRUE(writeFile(base + "/beside", kScript, 0755));
    const dev_t device = deviceOf(root);
    EXPECT_EQ(programTrust(root, device, base + "/beside"), ProgramTrust::OutsideRoot);
    EXPECT_EQ(programTrust(root, device, base + "/clubhouse"), ProgramTrust::OutsideRoot); // not a component
    EXPECT_EQ(programTrust(root, device, root), ProgramTrust::OutsideRoot);
    EXPECT_EQ(programTrust(root, device, root + "/../beside"), ProgramTrust::OutsideRoot);
    EXPECT_EQ(programTrust(root, device, "relative/prog"), ProgramTrust::OutsideRoot);
    EXPECT_EQ(programTrust(root, device, root + "/missing"), ProgramTrust::Unreadable);
    ASSERT_EQ(::symlink("/bin/true", (root + "/link").constData()), 0);
    EXPECT_EQ(programTrust(root, device, root + "/link"), ProgramTrust::Unreadable) << "links are resolved first";
    EXPECT_TRUE(accountMayChange(root + "/missing"));
}

TEST(ProgramTrust, ForRootEverythingIsChangeable)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "runs as root (CI does)";
    TempTree tree;
    const QByteArray root = canonical(QFile::encodeName(tree.path()));
    ASSERT_TRUE(writeFile(root + "/prog", kScript, 0555));
    ASSERT_EQ(::chmod(root.constData(), 0555), 0);
    EXPECT_TRUE(accountMayChange(root + "/prog"));
    EXPECT_EQ(programTrust(root, deviceOf(root), root + "/prog"), ProgramTrust::VisitorWritable);
    ::chmod(root.constData(), 0700);
}

// A file on another file system than the one pinned at start: a stick
// mounted inside the root. Mounted as a tmpfs where that works; else the
// root is put in /dev/shm with the temporary folder's device as the pinned
// one, where those differ.
TEST(ProgramTrust, AFileOnAnotherFileSystemIsNotTrusted)
{
    TempTree tree;
    const QByteArray root = canonical(QFile::encodeName(tree.path()));
    const QByteArray usb = root + "/usb";
    ASSERT_EQ(::mkdir(usb.constData(), 0755), 0);
    if (::mount("zavel-test-stick", usb.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0) {
        ASSERT_TRUE(writeFile(usb + "/prog", kScript, 0755));
        EXPECT_EQ(programTrust(root, deviceOf(root), usb + "/prog"), ProgramTrust::OtherFileSystem);
        EXPECT_EQ(programTrust(root, deviceOf(root), usb + "/missing"), ProgramTrust::Unreadable);
        ASSERT_EQ(::umount2(usb.constData(), MNT_DETACH), 0);
        return;
    }
    if (deviceOf("/dev/shm") == dev_t(-1) || deviceOf("/dev/shm") == deviceOf(root))
        GTEST_SKIP() << "cannot mount a tmpfs here, and /dev/shm is on the temporary folder's file system";
    const QByteArray shmRoot = "/dev/shm/zavel-trust-" + QByteArray::number(::getpid());
    ASSERT_EQ(::mkdir(shmRoot.constData(), 0755), 0);
    ASSERT_TRUE(writeFile(shmRoot + "/prog", kScript, 0755));
    // Pinned on the temporary folder's file system, found on /dev/shm's.
    EXPECT_EQ(programTrust(shmRoot, deviceOf(root), shmRoot + "/prog"), ProgramTrust::OtherFileSystem);
    removeTree(shmRoot);
}

// Root builds the tree and runs the table again as nobody.
TEST(ProgramTrust, TheTableAsAnOrdinaryUser)
{
    if (runningAsRoot()) {
        TempTree tree;
        const QByteArray base = canonical(QFile::encodeName(tree.path()));
        TrustTree trust(base);
        ASSERT_TRUE(trust.build());
        const bool mounted = trust.mountStick();
        qputenv(kFixtureVariable, base);
        qputenv(kMountedVariable, mounted ? "1" : "0");
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("ProgramTrust.TheTableAsAnOrdinaryUser")), 0);
        qunsetenv(kFixtureVariable);
        qunsetenv(kMountedVariable);
        if (!mounted)
            std::printf("note: the row of a stick mounted inside the root did not run: tmpfs cannot be mounted here\n");
        return;
    }
    const QByteArray base = qgetenv(kFixtureVariable);
    if (base.isEmpty())
        GTEST_SKIP() << "needs root to build files owned by another account";
    ASSERT_NE(::geteuid(), 0u);
    const QByteArray root = base + "/club";
    const dev_t device = deviceOf(root);
    struct Row {
        const char* path;
        ProgramTrust expected;
    };
    std::vector<Row> rows = {
        {"club/games/deeper/prog", ProgramTrust::Trusted},
        {"club/games/deeper/tool.desktop", ProgramTrust::Trusted},
        {"club/group-read", ProgramTrust::Trusted},
        {"club/group-file", ProgramTrust::VisitorWritable},
        {"club/other-file", ProgramTrust::VisitorWritable},
        {"club/own-file", ProgramTrust::VisitorWritable},
        {"club/open/prog", ProgramTrust::VisitorWritable},
        {"club/sticky/prog", ProgramTrust::VisitorWritable},
        {"club/group-dir/prog", ProgramTrust::VisitorWritable},
        {"club/own-dir/prog", ProgramTrust::VisitorWritable},
        {"club/wide/narrow/prog", ProgramTrust::VisitorWritable},
        {"club/share/game", ProgramTrust::VisitorWritable},
    };
    if (qgetenv(kMountedVariable) == "1")
        rows.push_back({"club/usb/prog", ProgramTrust::OtherFileSystem});
    for (const Row& row : rows) {
        const ProgramTrust trust = programTrust(root, device, base + '/' + row.path);
        EXPECT_EQ(nameOf(trust), nameOf(row.expected)) << row.path;
    }
    // A root whose own folder the visitor may write trusts nothing in it.
    EXPECT_EQ(nameOf(programTrust(base + "/open-club", deviceOf(base + "/open-club"), base + "/open-club/prog")),
              nameOf(ProgramTrust::VisitorWritable));
    EXPECT_FALSE(accountMayChange(base + "/club/games/deeper/prog"));
    EXPECT_TRUE(accountMayChange(base + "/club/own-file")) << "its owner may chmod it";
    EXPECT_TRUE(accountMayChange(base + "/club/group-file"));

    // openPath under the rules, with the starts recorded.
    RecordingStarter recorder;
    OpenRules rules;
    rules.root = root;
    rules.rootDevice = device;
    const auto open = [&](const char* relative) { return openPath(base + '/' + relative, recorder.starter(), rules); };

    OpenResult result = open("club/games/deeper/prog");
    EXPECT_TRUE(result.started) << result.message.toStdString();
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests.last().program, base + "/club/games/deeper/prog");

    result = open("club/open/prog");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, visitorMessage("prog"));
    result = open("club/own-file");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, visitorMessage("own-file"));
    // A link the visitor made to the administrator's program runs that program.
    result = open("club/open/to-admin");
    EXPECT_TRUE(result.started) << result.message.toStdString();
    EXPECT_EQ(recorder.requests.last().program, base + "/club/games/deeper/prog");

    // Launchers: the file, then what its Exec runs inside the root.
    result = open("club/games/deeper/tool.desktop");
    EXPECT_TRUE(result.started) << result.message.toStdString();
    EXPECT_EQ(recorder.requests.last().program, base + "/club/games/deeper/./prog");
    result = open("club/run-system.desktop");
    EXPECT_TRUE(result.started) << result.message.toStdString();
    EXPECT_EQ(recorder.requests.last().program, QByteArray("/bin/true"));
    const qsizetype started = recorder.requests.size();
    result = open("club/run-game.desktop");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, visitorMessage("game"));
    result = open("club/run-script.desktop");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.message, visitorMessage("game.sh"));
    if (qgetenv(kMountedVariable) == "1") {
        result = open("club/usb/prog");
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.message, visitorMessage("prog"));
    }
    EXPECT_EQ(recorder.requests.size(), started) << "nothing the visitor could have changed was started";

    // AllowVisitorPrograms=1: as before.
    rules.allowVisitorPrograms = true;
    EXPECT_TRUE(open("club/open/prog").started);
    EXPECT_TRUE(open("club/run-script.desktop").started);
    // Without a root: as before.
    rules = OpenRules{};
    EXPECT_TRUE(open("club/open/prog").started);
}

// As the explorer runs in CI (as root), a program inside the root is one the
// visitor could have written: nothing starts, and the visitor is told.
TEST(ProgramTrust, OpenPathTellsWhyAProgramDidNotStart)
{
    TempTree tree;
    const QByteArray root = canonical(QFile::encodeName(tree.path()));
    ASSERT_EQ(::mkdir((root + "/games").constData(), 0777), 0);
    ::chmod((root + "/games").constData(), 0777);
    ASSERT_TRUE(writeFile(root + "/games/game.sh", kScript, 0755));
    ASSERT_TRUE(writeFile(root + "/games/game.desktop",
                          "[Desktop Entry]\nType=Application\nName=Game\nExec=/bin/sh -c \"touch x\"\n", 0755));
    RecordingStarter recorder;
    OpenRules rules;
    rules.root = root;
    for (const char* name : {"game.sh", "game.desktop"}) {
        const OpenResult result = openPath(root + "/games/" + name, recorder.starter(), rules);
        EXPECT_FALSE(result.started) << name;
        EXPECT_EQ(result.message, visitorMessage(name));
    }
    EXPECT_TRUE(recorder.requests.isEmpty());
    // A pinned device that is not the root's own: nothing starts either.
    rules.rootDevice = deviceOf(root) + 1;
    rules.allowVisitorPrograms = false;
    EXPECT_FALSE(openPath(root + "/games/game.sh", recorder.starter(), rules).started);
    rules.allowVisitorPrograms = true;
    EXPECT_TRUE(openPath(root + "/games/game.sh", recorder.starter(), rules).started);
    EXPECT_TRUE(openPath(root + "/games/game.sh", recorder.starter()).started) << "without a root, as before";
}

} // namespace
