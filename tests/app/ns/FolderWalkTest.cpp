// The folders zavel-ns watch --recursive hands to the change registry.
#include "app/ns/FolderWalk.h"
#include "tests/support/TempTree.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture, and with it a new tree, for each test, so links and folders one test
// adds never reach another. SetUp makes nine folders and two files; the files are there to prove
// that the walk leaves them out.
class FolderWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.isValid());
        tree.folder(QStringLiteral("a/a1/a11"));
        tree.folder(QStringLiteral("a/a2"));
        tree.folder(QStringLiteral("b/b1"));
        tree.file(QStringLiteral("a/file.txt"), "x");
        tree.file(QStringLiteral("top.txt"), "x");
        tree.folder(QStringLiteral("outside/o1"));
        tree.folder(QStringLiteral("root"));
    }

    // Relative names of what the walk found below `relative`, sorted within
    // each depth (readdir's order is the file system's own).
    QStringList walk(const QString& relative, std::size_t limit, bool trailingSlash = false) const
    {
        QByteArray root = QFile::encodeName(tree.path(relative));
        if (trailingSlash)
            root += '/';
        // The prefix is built without regard to trailingSlash. If a root ending in a slash came
        // back as "a//a1", cutting off "a/" would leave "/a1" and the comparison in the test would
        // fail.
        const QByteArray prefix = QFile::encodeName(tree.path(relative)) + '/';
        QStringList names;
        for (const QByteArray& path : zavelns::foldersBelow(root, limit)) {
            EXPECT_TRUE(path.startsWith(prefix)) << path.constData();
            names << QFile::decodeName(path.mid(prefix.size()));
        }
        // Fewer slashes come first, then the name decides: "b" goes before "a/a1". Since this
        // imposes the depth order itself, a full listing can't show in which order the walk
        // visited the folders.
        std::stable_sort(names.begin(), names.end(), [](const QString& x, const QString& y) {
            return x.count(u'/') != y.count(u'/') ? x.count(u'/') < y.count(u'/') : x < y;
        });
        return names;
    }

    TempTree tree;
};

TEST_F(FolderWalk, FindsEveryFolderBelowBreadthFirstWithinTheLimit)
{
    struct Case {
        std::size_t limit;
        QStringList expected;
    };
    const QStringList everything = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("outside"),
                                    QStringLiteral("root"), QStringLiteral("a/a1"), QStringLiteral("a/a2"),
                                    QStringLiteral("b/b1"), QStringLiteral("outside/o1"), QStringLiteral("a/a1/a11")};
    const Case cases[] = {
        {1000, everything},
        {9, everything},
        {4, everything.mid(0, 4)}, // the shallow folders are kept
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const QStringList found = walk(QString(), c.limit);
        // The tree has exactly four top folders, so four names without a slash mean the limit was
        // spent on the top level before anything deeper. Which of them came first is the file
        // system's choice and isn't checked.
        if (c.limit == 4) {
            EXPECT_EQ(found.size(), 4);
            for (const QString& name : found)
                EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
        } else {
            EXPECT_EQ(found, c.expected);
        }
    }
    EXPECT_EQ(walk(QStringLiteral("a"), 100, true), (QStringList{QStringLiteral("a1"), QStringLiteral("a2"),
                                                                 QStringLiteral("a1/a11")}));
}

TEST_F(FolderWalk, LinksAreNotFollowedAndMissingRootsGiveNothing)
{
    tree.symlink(QStringLiteral("root/to-outside"), tree.path(QStringLiteral("outside")));
    // This link points at the folder that holds it, so following it would yield
    // root/to-self/to-self and so on until the limit of 100. Following the other link would add
    // outside's o1.
    tree.symlink(QStringLiteral("root/to-self"), QStringLiteral("."));
    tree.folder(QStringLiteral("root/real"));
    EXPECT_EQ(walk(QStringLiteral("root"), 100), QStringList{QStringLiteral("real")});
    EXPECT_TRUE(zavelns::foldersBelow(QFile::encodeName(tree.path(QStringLiteral("missing"))), 100).empty());
    EXPECT_TRUE(zavelns::foldersBelow(QFile::encodeName(tree.path(QStringLiteral("top.txt"))), 100).empty());
}

} // namespace
