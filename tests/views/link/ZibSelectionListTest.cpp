// The shared checkbox selection on temporary trees: states, ticking with
// the collapse into folder entries, unticking with the split, the walks,
// links and names that are not UTF-8.
#include "tests/shell/EngineFixture.h"
#include "views/link/ZibSelectionList.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives each test a fresh list and the same small tree: top/ holds b.txt and a/, and a/ holds
// x.txt, y.txt and sub/ with z.txt alone. The expected entries follow from this layout, so another
// file in it would change which ticks complete a folder.
class Selection : public EngineTest {
protected:
    Selection()
    {
        // t/ holds only top/, so completing top/ completes t/ as well.
        world.tree.file(QStringLiteral("t/top/a/x.txt"), "x");
        world.tree.file(QStringLiteral("t/top/a/y.txt"), "y");
        world.tree.file(QStringLiteral("t/top/a/sub/z.txt"), "z");
        world.tree.file(QStringLiteral("t/top/b.txt"), "b");
    }
    // Paths are bytes, not QString, because a file name need not be valid UTF-8.
    QByteArray p(const QString& relative) const { return world.bytes(QStringLiteral("t/") + relative); }
    QByteArray all(const QString& relative) const { return p(relative) + "/*"; }
    // What a click on an unticked item does.
    void click(const QByteArray& path)
    {
        // A click on a ticked item only unticks it; the search for a completed folder belongs to
        // ticking.
        if (list.GetPathState(path) == cstChecked) {
            list.UncheckPath(path);
            return;
        }
        list.CheckPath(path);
        const QByteArray complete = list.FindFullyChecked(path);
        if (!complete.isEmpty())
            list.CheckPath(complete);
    }
    QList<QByteArray> sorted() const
    {
        // Tests that expect several entries compare this sorted copy, so they do not depend on the
        // order in which the list keeps them.
        QList<QByteArray> entries = list.RawPaths();
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    TZibSelectionList list{nullptr};
};

TEST_F(Selection, StatesOfFilesFoldersAndObjectsWithoutPaths)
{
    list.CheckPath(p(QStringLiteral("top/a/x.txt")));
    struct Case {
        QByteArray path;
        TZibCheckState state;
    } cases[] = {
        {p(QStringLiteral("top/a/x.txt")), cstChecked},
        {p(QStringLiteral("top/a/y.txt")), cstUnchecked},
        {p(QStringLiteral("top/a")), cstGrayed},
        {all(QStringLiteral("top/a")), cstGrayed},
        {p(QStringLiteral("top")) + '/', cstGrayed},
        {p(QStringLiteral("top/a/sub")), cstUnchecked},
        {p(QStringLiteral("top/missing.txt")), cstNone},
        {QByteArray(), cstNone},
        {"..", cstNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.GetPathState(c.path), c.state) << c.path.constData();
    // No identifier list, or one for a place without a path, has no state to show.
    EXPECT_EQ(list.GetIDListState(nullptr), cstNone);
    const IdListPtr computer = SpecialFolderLocation(platform::CSIDL_DRIVES);
    EXPECT_EQ(list.GetIDListState(computer.get()), cstNone);
    // An identifier list made from a file's path must give the same answer as the path.
    const IdListPtr x = PathToPidl(nullptr, QFile::decodeName(p(QStringLiteral("top/a/x.txt"))));
    EXPECT_EQ(list.GetIDListState(x.get()), cstChecked);
}

TEST_F(Selection, TickingTheLastItemCollapsesIntoTheFoldersAbove)
{
    click(p(QStringLiteral("top/a/y.txt")));
    click(p(QStringLiteral("top/a/sub/z.txt")));
    EXPECT_EQ(sorted(), (QList<QByteArray>{all(QStringLiteral("top/a/sub")), p(QStringLiteral("top/a/y.txt"))}));
    click(p(QStringLiteral("top/a/x.txt")));
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{all(QStringLiteral("top/a"))});
    click(p(QStringLiteral("top/b.txt"))); // top/ is complete, and with it t/
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{world.bytes(QStringLiteral("t")) + "/*"});
    bool inherited = false;
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a/sub/z.txt")), &inherited), cstChecked);
    EXPECT_TRUE(inherited);
    EXPECT_EQ(list.GetPathState(world.bytes(QStringLiteral("t")), &inherited), cstChecked);
    EXPECT_FALSE(inherited);
}

TEST_F(Selection, TickingAFolderReplacesTheTicksInside)
{
    list.CheckPath(p(QStringLiteral("top/a/x.txt")));
    list.CheckPath(p(QStringLiteral("top/a/sub/z.txt")));
    // The entry for a/ covers x.txt and sub/z.txt, so their own entries go; y.txt is covered
    // without ever having been ticked.
    list.CheckPath(p(QStringLiteral("top/a")));
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{all(QStringLiteral("top/a"))});
}

TEST_F(Selection, UntickingInsideATickedFolderSplitsIt)
{
    list.CheckPath(p(QStringLiteral("top")));
    list.UncheckPath(p(QStringLiteral("top/a/sub/z.txt")));
    EXPECT_EQ(sorted(), (QList<QByteArray>{p(QStringLiteral("top/a/x.txt")), p(QStringLiteral("top/a/y.txt")),
                                           p(QStringLiteral("top/b.txt"))}));
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a/sub"))), cstUnchecked);
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a"))), cstGrayed);

    // Unticking a folder with ticks below it removes them.
    list.UncheckPath(p(QStringLiteral("top/a")));
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{p(QStringLiteral("top/b.txt"))});
}

TEST_F(Selection, WrittenPathsTickOneByOneWithoutCollapsing)
{
    // SetPaths() adds to the entries already there; the second call brings two more and keeps
    // x.txt.
    list.SetPaths({QFile::decodeName(p(QStringLiteral("top/a/x.txt")))});
    list.SetPaths({QFile::decodeName(p(QStringLiteral("top/a/y.txt"))), QFile::decodeName(all(QStringLiteral("top/a/sub")))});
    EXPECT_EQ(list.RawPaths().size(), 3); // earlier entries kept
    EXPECT_TRUE(list.IsPathChecked(p(QStringLiteral("top/a"))));
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a"))), cstGrayed);
}

TEST_F(Selection, AnEmptyFolderWithoutItsOwnTickBlocksTheCollapse)
{
    // An empty folder has no content that could complete it, so it counts as an item to tick by
    // itself. Until then a/ stays grey although all its files are ticked.
    world.tree.folder(QStringLiteral("t/top/a/empty"));
    click(p(QStringLiteral("top/a/x.txt")));
    click(p(QStringLiteral("top/a/y.txt")));
    click(p(QStringLiteral("top/a/sub/z.txt")));
    EXPECT_FALSE(list.IsPathChecked(p(QStringLiteral("top/a"))));
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a"))), cstGrayed);
    click(p(QStringLiteral("top/a/empty")));
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{all(QStringLiteral("top/a"))});
}

TEST_F(Selection, NamesAreComparedWholeAndCaseSensitively)
{
    // The names ab and A are chosen to catch comparing by a bare prefix or without regard to case.
    // The test needs a file system where top/a and top/A are two folders.
    world.tree.file(QStringLiteral("t/top/ab/f.txt"), "f");
    world.tree.file(QStringLiteral("t/top/A/g.txt"), "g");
    list.CheckPath(p(QStringLiteral("top/ab/f.txt")));
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a"))), cstUnchecked); // "a" is not "ab"
    list.CheckPath(p(QStringLiteral("top/A")));
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a"))), cstUnchecked); // "A" is not "a"
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/A/g.txt"))), cstChecked);
    // Nothing is ticked in top/a, so the entries for top/ab/f.txt and top/A must both survive.
    list.UncheckPath(p(QStringLiteral("top/a")));
    EXPECT_EQ(list.RawPaths().size(), 2);
}

TEST_F(Selection, LinksAreItemsOfTheirOwnAndLoopsEnd)
{
    // The first link leads back to a folder above it, so a walk that followed it would go round
    // through a/back/a/back without end. The second has no target, yet it exists as a link and can
    // be ticked.
    world.tree.symlink(QStringLiteral("t/top/a/back"), world.tree.path(QStringLiteral("t/top")));
    world.tree.symlink(QStringLiteral("t/top/a/nowhere"), world.tree.path(QStringLiteral("t/gone")));
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a/back"))), cstUnchecked);
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a/nowhere"))), cstUnchecked);
    click(p(QStringLiteral("top/a/back")));
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{p(QStringLiteral("top/a/back"))}); // ticked as a file entry
    click(p(QStringLiteral("top/a/nowhere")));
    click(p(QStringLiteral("top/a/x.txt")));
    click(p(QStringLiteral("top/a/y.txt")));
    click(p(QStringLiteral("top/a/sub/z.txt")));
    // Both links count as content of a/: it collapses only now that they, the two files and sub/
    // are all ticked.
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{all(QStringLiteral("top/a"))});
    list.UncheckPath(p(QStringLiteral("top/a/back")));
    EXPECT_EQ(list.RawPaths().size(), 4);
    EXPECT_FALSE(list.RawPaths().contains(p(QStringLiteral("top/a/back"))));
}

TEST_F(Selection, NamesThatAreNotUtf8TickAndUntick)
{
    // In UTF-8 the byte 0xE9 must be followed by two continuation bytes; here a plain t follows,
    // so the name cannot be decoded without loss.
    const QByteArray raw = p(QStringLiteral("top/a")) + "/\xe9t\xe9";
    // If creat() fails it returns -1 and close(-1) fails too, so this one check covers both calls.
    ASSERT_EQ(::close(::creat(raw.constData(), 0644)), 0);
    list.CheckPath(raw);
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{raw});
    EXPECT_EQ(list.GetPathState(raw), cstChecked);
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/a"))), cstGrayed);
    list.UncheckPath(raw);
    EXPECT_TRUE(list.RawPaths().isEmpty());
    ::unlink(raw.constData()); // the temporary tree cannot remove such names itself
}

TEST_F(Selection, EntriesOfDeletedFilesStayAsText)
{
    list.CheckPath(p(QStringLiteral("top/b.txt")));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(p(QStringLiteral("top/b.txt")))));
    EXPECT_EQ(list.RawPaths(), QList<QByteArray>{p(QStringLiteral("top/b.txt"))});
    // The state of the file asks whether it exists, so it has none now, but the folder above is
    // still grey because of the entry that remains.
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top/b.txt"))), cstNone);
    EXPECT_EQ(list.GetPathState(p(QStringLiteral("top"))), cstGrayed);
}

} // namespace
