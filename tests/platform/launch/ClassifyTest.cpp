// What "open" does with each kind of item.
#include "platform/launch/OpenPath.h"
#include "tests/platform/launch/LaunchTestSupport.h"
#include "tests/support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;
using namespace launchtest;

namespace {

// Gives failure messages a readable name. The switch has no default, so a compiler can warn when a
// new kind is not handled; "?" is for values outside the enumeration.
const char* kindName(OpenKind kind)
{
    switch (kind) {
    case OpenKind::Folder: return "Folder";
    case OpenKind::Program: return "Program";
    case OpenKind::Launcher: return "Launcher";
    case OpenKind::Document: return "Document";
    case OpenKind::DanglingLink: return "DanglingLink";
    case OpenKind::Missing: return "Missing";
    }
    return "?";
}

// Borrows a real program from the system. If it cannot be read the result is empty, which the
// table test catches before it builds anything on it.
QByteArray elfImage()
{
    const auto image = readFile("/bin/true");
    return image.value_or(QByteArray());
}

// A minimal launcher: the group header, Type=Application and an Exec line. The cases below vary
// its mode, its name and what comes before it.
const QByteArray kLauncher = "[Desktop Entry]\nType=Application\nName=Game\nExec=/bin/true\n";

class OpenClassify : public ::testing::Test {
protected:
    QByteArray at(const char* relative) const { return QFile::encodeName(tree.path(QString::fromUtf8(relative))); }

    // Uses EXPECT, so a wrong kind is reported by name and the remaining rows still run.
    void expectKind(const char* relative, OpenKind expected)
    {
        const OpenKind kind = classifyForOpening(at(relative));
        EXPECT_EQ(kind, expected) << relative << ": " << kindName(kind) << ", expected " << kindName(expected);
    }

    TempTree tree;
};

TEST_F(OpenClassify, Table)
{
    ASSERT_TRUE(tree.isValid());
    const QByteArray elf = elfImage();
    // The literal is in two parts because E is a hexadecimal digit: written as one, the escape
    // would swallow it and no longer mean the byte 0x7f.
    ASSERT_TRUE(elf.startsWith("\x7f" "ELF"));

    tree.folder(QStringLiteral("folder"));
    tree.symlink(QStringLiteral("link-to-folder"), QStringLiteral("folder"));
    tree.symlink(QStringLiteral("link-to-link-to-folder"), QStringLiteral("link-to-folder"));
    ASSERT_TRUE(writeFile(at("game"), elf, 0755));
    ASSERT_TRUE(writeFile(at("game-no-x"), elf, 0644));
    ASSERT_TRUE(writeFile(at("script.sh"), "#!/bin/sh\nexit 0\n", 0755));
    ASSERT_TRUE(writeFile(at("script-no-x.sh"), "#!/bin/sh\nexit 0\n", 0644));
    ASSERT_TRUE(writeFile(at("text-with-x.sh"), "echo no interpreter line\n", 0755));
    // One byte is too short for "#!", and the next file has none at all; short reads must end as
    // Document, not as an error.
    ASSERT_TRUE(writeFile(at("tiny-with-x"), "#", 0755));
    ASSERT_TRUE(writeFile(at("empty-with-x"), "", 0755));
    ASSERT_TRUE(writeFile(at("game.desktop"), kLauncher, 0755));
    ASSERT_TRUE(writeFile(at("game-no-x.desktop"), kLauncher, 0644));
    // This file is executable and starts with "#!", so it would pass as a script too. Being a
    // desktop entry comes first, and Launcher is expected.
    ASSERT_TRUE(writeFile(at("shebang.desktop"), "#!/usr/bin/env xdg-open\n" + kLauncher, 0755));
    ASSERT_TRUE(writeFile(at("link.desktop"), "[Desktop Entry]\nType=Link\nURL=file:///\n", 0755));
    ASSERT_TRUE(writeFile(at("not-an-entry.desktop"), "Exec=/bin/true\n", 0755));
    // The name alone does not make a launcher: with no desktop entry inside, the ELF header and
    // the execute permission decide, giving Program.
    ASSERT_TRUE(writeFile(at("elf.desktop"), elf, 0755));
    ASSERT_TRUE(writeFile(at("Game.DESKTOP"), kLauncher, 0644));
    ASSERT_TRUE(writeFile(at("notes.txt"), "hello\n", 0644));
    tree.symlink(QStringLiteral("link-to-game"), QStringLiteral("game"));
    tree.symlink(QStringLiteral("link-to-notes"), tree.path(QStringLiteral("notes.txt")));
    tree.symlink(QStringLiteral("link-to-launcher"), QStringLiteral("game.desktop"));
    tree.symlink(QStringLiteral("dangling"), QStringLiteral("gone"));
    // Each link leads to the other, so following them never ends and the system gives up with an
    // error.
    tree.symlink(QStringLiteral("loop-a"), QStringLiteral("loop-b"));
    tree.symlink(QStringLiteral("loop-b"), QStringLiteral("loop-a"));
    ASSERT_EQ(::mkfifo(at("pipe.desktop").constData(), 0755), 0);
    ASSERT_EQ(::mkfifo(at("pipe-with-x").constData(), 0755), 0);

    expectKind("folder", OpenKind::Folder);
    expectKind("folder/", OpenKind::Folder);
    expectKind("link-to-folder", OpenKind::Folder);
    expectKind("link-to-link-to-folder", OpenKind::Folder);
    expectKind("game", OpenKind::Program);
    expectKind("game-no-x", OpenKind::Document);
    expectKind("script.sh", OpenKind::Program);
    expectKind("script-no-x.sh", OpenKind::Document);
    expectKind("text-with-x.sh", OpenKind::Document);
    expectKind("tiny-with-x", OpenKind::Document);
    expectKind("empty-with-x", OpenKind::Document);
    expectKind("game.desktop", OpenKind::Launcher);
    // A launcher is recognised without execute permission, while the same lack turns the ELF file
    // and the script above into documents.
    expectKind("game-no-x.desktop", OpenKind::Launcher);
    expectKind("shebang.desktop", OpenKind::Launcher);
    expectKind("link.desktop", OpenKind::Document);
    expectKind("not-an-entry.desktop", OpenKind::Document);
    expectKind("elf.desktop", OpenKind::Program);
    // The suffix is matched in lower case only, so a valid entry under this name is a plain
    // document.
    expectKind("Game.DESKTOP", OpenKind::Document);
    expectKind("notes.txt", OpenKind::Document);
    expectKind("link-to-game", OpenKind::Program);
    expectKind("link-to-notes", OpenKind::Document);
    expectKind("link-to-launcher", OpenKind::Launcher);
    expectKind("dangling", OpenKind::DanglingLink);
    // Both links exist, but neither reaches an object, so a loop counts the same as a link to a
    // missing name.
    expectKind("loop-a", OpenKind::DanglingLink);
    // Here not even a link exists under the name, which is what sets Missing apart from
    // DanglingLink.
    expectKind("nothing-here", OpenKind::Missing);
    EXPECT_EQ(classifyForOpening({}), OpenKind::Missing);
    // Special files are never read (a FIFO would block).
    expectKind("pipe.desktop", OpenKind::Document);
    // Execute permission must not lead to a look at the header: opening a FIFO for reading waits
    // until someone opens it for writing.
    expectKind("pipe-with-x", OpenKind::Document);
}

TEST_F(OpenClassify, ProgramNeedsExecutePermissionAndAHeader)
{
    const QByteArray elf = elfImage();
    ASSERT_TRUE(writeFile(at("a"), elf, 0755));
    // Same content as the first file; only the execute permission is gone.
    ASSERT_TRUE(writeFile(at("b"), elf, 0600));
    // The two bytes "#!" are enough: the interpreter named after them is not checked.
    ASSERT_TRUE(writeFile(at("c"), "#!", 0700));
    // One byte short of the four-byte ELF mark, so it does not count.
    ASSERT_TRUE(writeFile(at("d"), "\x7f" "EL", 0700));
    // The mark must be at the very start; one space before "#!" spoils it.
    ASSERT_TRUE(writeFile(at("e"), " #!/bin/sh\n", 0700));
    EXPECT_TRUE(isProgramFile(at("a")));
    EXPECT_FALSE(isProgramFile(at("b")));
    EXPECT_TRUE(isProgramFile(at("c")));
    EXPECT_FALSE(isProgramFile(at("d")));
    EXPECT_FALSE(isProgramFile(at("e")));
    EXPECT_FALSE(isProgramFile(at("missing")));
    tree.folder(QStringLiteral("dir"));
    ::chmod(at("dir").constData(), 0755);
    // On a folder the execute bits mean permission to enter it, so they must not be taken for
    // those of a program.
    EXPECT_FALSE(isProgramFile(at("dir")));
}

TEST_F(OpenClassify, RelativePathsAreTakenFromTheCurrentFolder)
{
    ASSERT_TRUE(writeFile(at("game"), elfImage(), 0755));
    // The current folder belongs to the whole process, so it is noted here and set back at the
    // end, or later tests would run inside a folder that is gone. The checks in between use
    // EXPECT, so a failed one does not skip that last step.
    const QByteArray previous = canonical(".");
    ASSERT_EQ(::chdir(QFile::encodeName(tree.path()).constData()), 0);
    EXPECT_EQ(classifyForOpening("game"), OpenKind::Program);
    EXPECT_EQ(classifyForOpening("./game"), OpenKind::Program);
    EXPECT_EQ(classifyForOpening("."), OpenKind::Folder);
    ASSERT_EQ(::chdir(previous.constData()), 0);
}

} // namespace
