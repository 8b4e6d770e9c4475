/*
 * Checks that a RootHandle opens only what lies below the folder it holds, whether a path tries to
 * leave by dot-dot, by links, by a look-alike prefix or by a folder swapped between calls. The
 * tests build a fresh tree, open a handle, mostly on club, and compare the descriptor and the
 * reported error with what is expected. The parameterised tests run with both the Kernel and the
 * Walk resolver, so the two must give the same answers, error codes included.
 */
#include "platform/paths/RootHandle.h"

#include "tests/support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RootHandle;
using platform::kLeadsOutsideRoot;

namespace {

QByteArray bytes(const QString& path)
{
    return QFile::encodeName(path);
}

// WORK/club is the root, WORK/outside lies beside it.
struct Fixture {
    TempTree tree;
    Fixture()
    {
        tree.file("club/doc.txt", "inside");
        tree.file("club/sub/a.txt", "a");
        tree.file("outside/secret.txt", "secret");
        // clubx begins with the same letters as club, so a prefix comparison that ignores the
        // separator would take it for a place inside the root.
        tree.file("clubx/f.txt", "beside");
        tree.symlink("club/up", "..");
        tree.symlink("club/sub/doc", "../doc.txt");
        tree.symlink("club/sub/climb", "../../outside/secret.txt");
        tree.symlink("club/to-secret", tree.path("outside/secret.txt"));
        tree.symlink("club/to-outside", tree.path("outside"));
        tree.symlink("club/abs-inside", tree.path("club/sub/a.txt"));
        tree.symlink("club/loop", "loop");
        tree.symlink("club/magic", "/proc/self/fd/0");
        // The target does not exist, so following this link with O_CREAT would make a new file
        // beside the root.
        tree.symlink("club/dangling-out", tree.path("outside/new.txt"));
        // Seen from club/sub the target goes up to club, down to sub and up again, so the link
        // stands for club itself and sub/dotdot-link/doc.txt is club/doc.txt.
        tree.symlink("club/sub/dotdot-link", "../sub/..");
    }
    QByteArray club(const QString& relative = {}) const
    {
        return bytes(relative.isEmpty() ? tree.path("club") : tree.path("club/" + relative));
    }
};

struct Case {
    const char* name;
    const char* path;   // relative to the root's path; "@" stands for the work folder
    int flags;
    int expected;       // 0: opened; else the error
};

// kLeadsOutsideRoot is expected for a path that leaves, an ordinary errno for one that fails
// inside, such as ENOENT for sub/none.txt. With O_NOFOLLOW the last link is not followed, so
// to-secret opens as the link itself under O_PATH and gives ELOOP under O_RDONLY, though its
// target is outside.
const Case kCases[] = {
    {"PlainFile", "doc.txt", O_RDONLY, 0},
    {"TheRootItself", "", O_RDONLY | O_DIRECTORY, 0},
    {"DotDotInside", "sub/../doc.txt", O_RDONLY, 0},
    {"DotDotAboveTheRoot", "sub/../../outside/secret.txt", O_RDONLY, kLeadsOutsideRoot},
    {"RelativeLinkInside", "sub/doc", O_RDONLY, 0},
    {"RelativeLinkThatLeaves", "sub/climb", O_RDONLY, kLeadsOutsideRoot},
    {"LinkToTheRootsParent", "up/outside/secret.txt", O_RDONLY, kLeadsOutsideRoot},
    {"AbsoluteLinkOutside", "to-secret", O_RDONLY, kLeadsOutsideRoot},
    {"AbsoluteLinkOutsideAsAFolder", "to-outside/secret.txt", O_RDONLY, kLeadsOutsideRoot},
    {"AbsoluteLinkNamingTheRoot", "abs-inside", O_RDONLY, 0},
    {"LinkLoop", "loop", O_RDONLY, ELOOP},
    {"MagicLink", "magic", O_RDONLY, kLeadsOutsideRoot},
    {"CreateThroughADanglingLinkOutside", "dangling-out", O_WRONLY | O_CREAT, kLeadsOutsideRoot},
    {"LinkEndingInDotDot", "sub/dotdot-link/doc.txt", O_RDONLY, 0},
    {"FinalLinkNotFollowed", "to-secret", O_PATH | O_NOFOLLOW, 0},
    {"FinalLinkNotFollowedForReading", "to-secret", O_RDONLY | O_NOFOLLOW, ELOOP},
    {"Missing", "sub/none.txt", O_RDONLY, ENOENT},
    {"FileAsAFolder", "doc.txt/x", O_RDONLY, ENOTDIR},
    {"BesideTheRootByPrefix", "@clubx/f.txt", O_RDONLY, kLeadsOutsideRoot},
    {"ElsewhereEntirely", "@outside/secret.txt", O_RDONLY, kLeadsOutsideRoot},
};

class Beneath : public ::testing::TestWithParam<std::tuple<RootHandle::Resolver, Case>> { };

TEST_P(Beneath, OpensOnlyWhatLiesBelowTheRoot)
{
    const auto& [resolver, c] = GetParam();
    Fixture f;
    const auto root = RootHandle::open(f.club(), resolver);
    ASSERT_TRUE(root);
    const QString text = QString::fromUtf8(c.path);
    // An @ path is put below the work folder instead of the root: @clubx/f.txt becomes
    // WORK/clubx/f.txt, while doc.txt becomes WORK/club/doc.txt.
    const QByteArray path = text.startsWith('@') ? bytes(f.tree.path(text.mid(1))) : f.club(text);
    // Starts at a value other than 0, so a successful open has to set it to 0 for the check to
    // pass.
    int error = -1;
    const platform::UniqueFd fd = root->openBeneath(path, c.flags, error);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(fd.isValid(), c.expected == 0);
    EXPECT_FALSE(QFile::exists(f.tree.path("outside/new.txt"))) << "a file was made outside";
}

std::string caseName(const ::testing::TestParamInfo<Beneath::ParamType>& info)
{
    const auto& [resolver, c] = info.param;
    return std::string(resolver == RootHandle::Resolver::Kernel ? "Kernel_" : "Walk_") + c.name;
}

INSTANTIATE_TEST_SUITE_P(RootHandle, Beneath,
                         ::testing::Combine(::testing::Values(RootHandle::Resolver::Kernel, RootHandle::Resolver::Walk),
                                            ::testing::ValuesIn(kCases)),
                         caseName);

class BeneathResolver : public ::testing::TestWithParam<RootHandle::Resolver> { };

TEST_P(BeneathResolver, WhatIsReadIsTheFileInside)
{
    Fixture f;
    const auto root = RootHandle::open(f.club(), GetParam());
    ASSERT_TRUE(root);
    int error = 0;
    const platform::UniqueFd fd = root->openBeneath(f.club("abs-inside"), O_RDONLY, error);
    ASSERT_TRUE(fd) << error;
    char buffer[8] = {};
    EXPECT_EQ(::read(fd.get(), buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'a');
}

// A folder swapped for a link to the outside after it was looked at: a
// later access fails, and a descriptor taken before still reaches the very
// folder it was taken on (now under another name), never the link's target.
TEST_P(BeneathResolver, AFolderSwappedForALinkLeadsNowhere)
{
    Fixture f;
    const auto root = RootHandle::open(f.club(), GetParam());
    ASSERT_TRUE(root);
    QByteArray name;
    int error = 0;
    const platform::UniqueFd parent = root->openParentBeneath(f.club("sub/a.txt"), name, error);
    ASSERT_TRUE(parent) << error;
    EXPECT_EQ(name, "a.txt");

    ASSERT_EQ(::rename(f.club("sub").constData(), f.club("sub-away").constData()), 0);
    ASSERT_EQ(::symlink(bytes(f.tree.path("outside")).constData(), f.club("sub").constData()), 0);

    QByteArray again;
    // secret.txt does exist behind the new link, so the refusal must come from leaving the root
    // and not from a missing file.
    EXPECT_FALSE(root->openParentBeneath(f.club("sub/secret.txt"), again, error));
    EXPECT_EQ(error, kLeadsOutsideRoot);
    struct stat info {};
    // a.txt exists only in the folder that was moved and secret.txt only in outside, so the two
    // lookups show which folder the descriptor holds.
    EXPECT_EQ(::fstatat(parent.get(), "a.txt", &info, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_NE(::fstatat(parent.get(), "secret.txt", &info, AT_SYMLINK_NOFOLLOW), 0);
}

// The root's own path swapped for another folder: paths under it still
// reach the folder held at start.
TEST_P(BeneathResolver, TheHeldFolderIsReachedWhateverTakesItsPath)
{
    Fixture f;
    const auto root = RootHandle::open(f.club(), GetParam());
    ASSERT_TRUE(root);
    ASSERT_EQ(::rename(f.club().constData(), bytes(f.tree.path("club-away")).constData()), 0);
    ASSERT_EQ(::symlink(bytes(f.tree.path("outside")).constData(), f.club().constData()), 0);
    int error = 0;
    EXPECT_TRUE(root->openBeneath(f.club("doc.txt"), O_RDONLY, error));
    // Through the link now at club this name would be found in outside; ENOENT shows that the
    // lookup began at the held folder, which has no such file.
    EXPECT_FALSE(root->openBeneath(f.club("secret.txt"), O_RDONLY, error));
    EXPECT_EQ(error, ENOENT);
}

TEST_P(BeneathResolver, TheRootIsNoEntryOfAFolderBelowIt)
{
    Fixture f;
    const auto root = RootHandle::open(f.club(), GetParam());
    ASSERT_TRUE(root);
    QByteArray name;
    int error = 0;
    // The root's parent lies outside, so the root cannot be handed out as an entry of it. A path
    // ending in .. stays inside but names no entry in its parent, hence the different error
    // EINVAL.
    EXPECT_FALSE(root->openParentBeneath(f.club(), name, error));
    EXPECT_EQ(error, kLeadsOutsideRoot);
    EXPECT_FALSE(root->openParentBeneath(f.club("sub/.."), name, error));
    EXPECT_EQ(error, EINVAL);
}

INSTANTIATE_TEST_SUITE_P(RootHandle, BeneathResolver,
                         ::testing::Values(RootHandle::Resolver::Kernel, RootHandle::Resolver::Walk),
                         [](const auto& info) {
                             return std::string(info.param == RootHandle::Resolver::Kernel ? "Kernel" : "Walk");
                         });

TEST(RootHandle, GivenThroughALinkPathsUnderEitherNameAreInside)
{
    Fixture f;
    f.tree.symlink("club-link", f.tree.path("club"));
    const auto root = RootHandle::open(bytes(f.tree.path("club-link")) + "/");
    ASSERT_TRUE(root);
    // The trailing slash given to open() is dropped, and the link's name is kept, not resolved.
    EXPECT_EQ(root->path(), bytes(f.tree.path("club-link")));
    EXPECT_EQ(root->relativePath(bytes(f.tree.path("club-link/sub/a.txt"))), QByteArray("sub/a.txt"));
    EXPECT_EQ(root->relativePath(root->resolvedPath() + "/sub/"), QByteArray("sub"));
    // The root itself has an empty relative path, which differs from no result: that is given for
    // club-linkx, which only shares the prefix, and for a path that is not absolute.
    EXPECT_EQ(root->relativePath(root->resolvedPath()), QByteArray());
    EXPECT_FALSE(root->relativePath(bytes(f.tree.path("club-linkx"))));
    EXPECT_FALSE(root->relativePath("sub/a.txt"));
}

TEST(RootHandle, NoFolderNoHandle)
{
    Fixture f;
    int error = 0;
    EXPECT_FALSE(RootHandle::open(bytes(f.tree.path("none")), RootHandle::Resolver::Kernel, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(RootHandle::open(f.club("doc.txt"), RootHandle::Resolver::Kernel, &error));
    EXPECT_EQ(error, ENOTDIR);
}

} // namespace
