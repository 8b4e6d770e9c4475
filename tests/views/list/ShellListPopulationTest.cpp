// Properties, construction, population, the parent-folder item and the
// first-shown fill of the list pane.

#include "tests/views/list/ShellListFixture.h"

#include "platform/namespace/ShellTypes.h"
#include "shell/ShellScout.h"
#include "tests/support/Unprivileged.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// The tests lay out files in the engine's temporary world, bind the list to a folder with
// SetPath() or SetSpecialFolder(), and compare the captions and item properties that result.
// Population happens inside the setter, so captions can be read right after it, while icons,
// detail texts and overlays of ordinary items wait for draw(). Setters for options, filter and
// parent item repopulate by themselves; after a change to the link or on disk the tests call
// Populate(). Order is compared only where sorting is the subject, otherwise both sides go through
// sorted().
constexpr TZibShellShowOptions kDefaultOptions = ShowOption(soShowNethood) | ShowOption(soShowRecycleBin)
    | ShowOption(soShowErrorMessages) | ShowOption(soShowFiles);

// Takes the list by value, so sorting in place leaves the caller's list alone and temporaries can
// be passed. The result ignores listing order but not duplicates: an item listed twice still fails
// a comparison.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST_F(ShellListTest, StartsInComputerWithItsDefaults)
{
    EXPECT_EQ(list->Version(), QStringLiteral("TZibShellList V3.11"));
    // The setter accepts a text and drops it, so the version reads the same before and after.
    list->SetVersion(QStringLiteral("other"));
    EXPECT_EQ(list->Version(), QStringLiteral("TZibShellList V3.11"));
    EXPECT_TRUE(list->Details());
    EXPECT_TRUE(list->ShowFolders());
    EXPECT_FALSE(list->ShowParentFolder());
    EXPECT_FALSE(list->FileSystemOnly());
    EXPECT_FALSE(list->Checkboxes());
    EXPECT_FALSE(list->Thumbnails());
    EXPECT_TRUE(list->OleDragDrop());
    EXPECT_TRUE(list->ShellContextMenu());
    EXPECT_EQ(list->ShowOptions(), kDefaultOptions);
    EXPECT_EQ(list->ViewStyle(), vsReport);
    EXPECT_EQ(list->Filter(), QStringLiteral("*"));
    EXPECT_EQ(list->ThumbnailWidth(), 100);
    EXPECT_EQ(list->ThumbnailHeight(), 100);
    EXPECT_TRUE(list->multiSelect());
    EXPECT_EQ(list->ShellLink(), nullptr);

    // Without a path the list is bound to SF_DRIVES, which has no file-system path to report.
    EXPECT_TRUE(list->Path().isEmpty());
    EXPECT_EQ(list->SpecialFolder(), SF_DRIVES);
    EXPECT_GE(list->count(), 1); // the volumes
    EXPECT_EQ(list->sortIndicatorColumn(), 0);
    EXPECT_EQ(list->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(ShellListTest, PathBindsAndReportsTheFolderWithItsSlash)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    EXPECT_EQ(list->Path(), folder);
    EXPECT_EQ(list->SpecialFolder(), SF_FILESYSTEMFOLDER);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("a.txt")});
    // PidlToPath() gives the folder without a closing slash, while Path() and makeFolder() include
    // one, so it is added before comparing.
    EXPECT_EQ(PidlToPath(list->GetFolderIDList().get()) + QLatin1Char('/'), folder);
}

TEST_F(ShellListTest, PathThatCannotBeFoundRaisesAndKeepsTheList)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    // A failed SetPath() must change nothing: the missing folder raises, and both the path and the
    // items remain those of the folder bound before.
    EXPECT_THROW(list->SetPath(path(QStringLiteral("home/missing"))), EShellScoutError);
    EXPECT_EQ(list->Path(), folder);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("a.txt")});
}

TEST_F(ShellListTest, SpecialFolderBindsAndAnUnlocatableOneStays)
{
    list->SetSpecialFolder(SF_PERSONAL);
    EXPECT_EQ(list->Path(), path(QStringLiteral("home/Documents/")));
    EXPECT_TRUE(captions().contains(QStringLiteral("report.txt")));
    // Unlike SetPath() with a missing path, this must not raise; the list stays in Documents with
    // its items.
    list->SetSpecialFolder(SF_PRINTERS); // no such place here
    EXPECT_EQ(list->Path(), path(QStringLiteral("home/Documents/")));
    EXPECT_TRUE(captions().contains(QStringLiteral("report.txt")));
    list->SetSpecialFolder(SF_DRIVES);
    EXPECT_EQ(list->SpecialFolder(), SF_DRIVES);
}

// One row of the option table. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores; the expected captions may be in any order.
struct ShowCase {
    const char* name;
    TZibShellShowOptions options;
    bool showFolders;
    QStringList expected;
};

// Adds the parameter to the common fixture through a second base, because ShellListTest already
// brings in the test base class.
class ShellListShowOptions : public ShellListTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShellListShowOptions, ListsWhatTheOptionsAllow)
{
    // "RECYCLED" is hidden through the folder's .hidden file.
    const QString folder = makeFolder(QStringLiteral("home/work"),
                                      {QStringLiteral("a.txt"), QStringLiteral(".secret.txt"), QStringLiteral("sub/"),
                                       QStringLiteral("RECYCLED/"), QStringLiteral("RECYCLE.BIN/")});
    // The .hidden file begins with a dot and so is hidden itself: it appears in the expected
    // captions only where soShowHidden is set.
    world.tree.file(QStringLiteral("home/work/.hidden"), "RECYCLED\n");
    list->SetPath(folder);
    // The options are set after the folder is bound, so each of the two setters has to repopulate
    // for the last listing to reflect both.
    list->SetShowOptions(GetParam().options);
    list->SetShowFolders(GetParam().showFolders);
    EXPECT_EQ(sorted(captions()), sorted(GetParam().expected));
}

// The two recycle names behave differently: RECYCLED needs soShowHidden and soShowRecycleBin
// together, while RECYCLE.BIN is listed in every case that shows folders. Clearing soShowFiles
// leaves the folders, and turning off ShowFolders leaves a.txt alone. The lambda names each test
// after its row, giving for example a suffix of NoFolders instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Options, ShellListShowOptions,
    ::testing::Values(
        ShowCase{"Default", kDefaultOptions, true,
                 {QStringLiteral("a.txt"), QStringLiteral("sub"), QStringLiteral("RECYCLE.BIN")}},
        ShowCase{"Hidden", kDefaultOptions | ShowOption(soShowHidden), true,
                 {QStringLiteral("a.txt"), QStringLiteral(".secret.txt"), QStringLiteral(".hidden"),
                  QStringLiteral("sub"), QStringLiteral("RECYCLED"), QStringLiteral("RECYCLE.BIN")}},
        ShowCase{"HiddenWithoutRecycleBin",
                 TZibShellShowOptions((kDefaultOptions | ShowOption(soShowHidden)) & ~ShowOption(soShowRecycleBin)),
                 true,
                 {QStringLiteral("a.txt"), QStringLiteral(".secret.txt"), QStringLiteral(".hidden"),
                  QStringLiteral("sub"), QStringLiteral("RECYCLE.BIN")}},
        ShowCase{"FoldersOnly", TZibShellShowOptions(kDefaultOptions & ~ShowOption(soShowFiles)), true,
                 {QStringLiteral("sub"), QStringLiteral("RECYCLE.BIN")}},
        ShowCase{"NoFolders", kDefaultOptions, false, {QStringLiteral("a.txt")}}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST_F(ShellListTest, FilterAndFileSystemOnlyRepopulate)
{
    const QString folder = makeFolder(QStringLiteral("home/work"),
                                      {QStringLiteral("a.txt"), QStringLiteral("b.png"), QStringLiteral("sub/")});
    list->SetPath(folder);
    list->SetFilter(QStringLiteral("*.png"));
    // The filter applies to files only: "sub" does not match *.png and is listed all the same.
    EXPECT_EQ(sorted(captions()), sorted({QStringLiteral("b.png"), QStringLiteral("sub")}));
    list->SetFilter(QStringLiteral("*"));
    list->SetFileSystemOnly(true);
    // Back at "*", all three entries are file-system objects, so FileSystemOnly removes none of
    // them.
    EXPECT_EQ(list->count(), 3);
    list->SetPath(QString()); // Computer: volumes are file-system objects too
    EXPECT_GE(list->count(), 1);
}

TEST_F(ShellListTest, ShownItemsGetIconsDetailsOverlaysAndGhostedHiddenObjects)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt"), QStringLiteral(".b.txt")});
    world.tree.symlink(QStringLiteral("home/work/link"), folder + QStringLiteral("a.txt"));
    // Set before the path, so that the first population already includes .b.txt and the count
    // below is a.txt, .b.txt and link.
    list->SetShowOptions(kDefaultOptions | ShowOption(soShowHidden));
    list->SetPath(folder);
    ASSERT_EQ(list->count(), 3);
    // Nothing is computed before an item is drawn.
    EXPECT_FALSE(itemNamed(QStringLiteral("a.txt"))->isInfoLoaded());
    EXPECT_TRUE(itemNamed(QStringLiteral("a.txt"))->subItems().isEmpty());
    draw();

    const platform::ListItem* plain = itemNamed(QStringLiteral("a.txt"));
    EXPECT_TRUE(plain->isInfoLoaded());
    EXPECT_GE(plain->imageIndex(), 0);
    EXPECT_LT(plain->imageIndex(), list->smallImages()->count());
    // The caption is column 0 and is not a sub-item, so four columns give three texts and
    // subItem(0) belongs to column 1.
    EXPECT_EQ(plain->subItems().size(), list->columnCount() - 1);
    EXPECT_FALSE(plain->subItem(0).isEmpty()); // its size
    EXPECT_EQ(plain->overlayIndex(), -1);
    EXPECT_FALSE(plain->isCut());
    EXPECT_EQ(plain->stateIndex(), 0);

    // A hidden object gets its ghosted look from the same flag that marks a cut item.
    EXPECT_TRUE(itemNamed(QStringLiteral(".b.txt"))->isCut());
    EXPECT_EQ(itemNamed(QStringLiteral("link"))->overlayIndex(), 1);
}

TEST_F(ShellListTest, WithoutDetailsOneColumnAndNoTexts)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    EXPECT_EQ(list->columnCount(), 4);
    // Dropping details takes the list from four columns to the caption column alone. Drawing still
    // runs the fill, but only the icon comes out of it.
    list->SetDetails(false);
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_EQ(list->columnCaption(0), QStringLiteral("Имя"));
    draw();
    EXPECT_TRUE(list->item(0)->subItems().isEmpty());
    EXPECT_GE(list->item(0)->imageIndex(), 0);
}

TEST_F(ShellListTest, ParentItemComesFirstInBothDirections)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    list->SetPath(folder);
    list->SetShowParentFolder(true);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->caption(), QStringLiteral(" .. "));
    const auto* record = list->item(0)->dataAs<TZibShellListItem>();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsParentItem);
    // The parent item has no ID list of its own, so code that uses RelativeIDList has to allow for
    // null here.
    EXPECT_EQ(record->RelativeIDList, nullptr);
    // No draw() has run yet: the parent item has its icon and state index from population on,
    // whereas ordinary items get theirs when first drawn.
    EXPECT_EQ(list->item(0)->imageIndex(), GetTempFolderIconIndex());
    EXPECT_EQ(list->item(0)->stateIndex(), 1);

    // Sorting by the column that is already sorted flips the direction, so two calls go from
    // ascending to descending and back. The parent item is kept out of the comparison of names and
    // stays on top both times.
    list->SortByColumn(0); // descending now
    EXPECT_EQ(captions(), (QStringList{QStringLiteral(" .. "), QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    list->SortByColumn(0);
    EXPECT_EQ(captions(), (QStringList{QStringLiteral(" .. "), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}

TEST_F(ShellListTest, NoParentItemOnTheDesktopNorWhenTheLinkCannotGoUp)
{
    list->SetShowParentFolder(true);
    // The desktop is the top of the namespace, so there is no parent to offer although the option
    // is on.
    list->SetSpecialFolder(SF_DESKTOP);
    EXPECT_FALSE(captions().contains(QStringLiteral(" .. ")));

    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    // Being a local, the link is destroyed before the list, which is a fixture member and is still
    // attached to it at that point.
    TZibShellLink link;
    list->SetShellLink(&link);
    link.CanGoUp = false;
    list->SetPath(folder);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("a.txt")});
    link.CanGoUp = true;
    // CanGoUp is taken into account during population, so the list is filled again to make the
    // parent item appear.
    list->Populate();
    EXPECT_EQ(captions(), (QStringList{QStringLiteral(" .. "), QStringLiteral("a.txt")}));
}

TEST_F(ShellListTest, AddItemHandlerSeesDetailsAndMayRefuse)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    list->SetPath(folder);
    QStringList offered;
    // With a handler set, the detail texts are filled before the item is offered, so it can decide
    // by size or type without any drawing. canAdd arrives as true, and setting it to false keeps
    // the item out.
    list->OnAddItem = [&](platform::ListItem& item, bool& canAdd) {
        EXPECT_TRUE(canAdd);
        EXPECT_EQ(item.subItems().size(), 3); // size, type, changed
        offered.append(item.caption());
        canAdd = item.caption() != QStringLiteral("b.txt");
    };
    // This setter repopulates, and that run is what calls the handler; the earlier SetPath() came
    // before it was attached.
    list->SetShowParentFolder(true);
    EXPECT_EQ(sorted(offered), sorted({QStringLiteral("a.txt"), QStringLiteral("b.txt")})); // never the parent item
    EXPECT_EQ(captions(), (QStringList{QStringLiteral(" .. "), QStringLiteral("a.txt")}));

    list->OnAddItem = [](platform::ListItem&, bool& canAdd) { canAdd = false; };
    list->Populate();
    // Refusing everything still leaves the parent item, because it is added without asking the
    // handler.
    EXPECT_EQ(captions(), QStringList{QStringLiteral(" .. ")});
}

TEST_F(ShellListTest, PopulatedAndCreateColumnsEventsRunInOrder)
{
    QStringList calls;
    list->OnCreateColumns = [&](QObject* sender) {
        EXPECT_EQ(sender, list.get());
        EXPECT_EQ(list->count(), 0); // before the items
        calls.append(QStringLiteral("columns"));
        // Columns added here come on top of the four built-in ones, which gives the five counted
        // below.
        list->addColumn(QStringLiteral("Extra"));
    };
    list->OnPopulated = [&](QObject*) { calls.append(QStringLiteral("populated")); };
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    // One SetPath() rebuilds columns and items exactly once, so each event occurs a single time.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("columns"), QStringLiteral("populated")}));
    EXPECT_EQ(list->columnCount(), 5);
    draw(); // the extra column has no engine column: nothing is asked for it
    EXPECT_EQ(list->item(0)->subItems().size(), 3);
}

TEST_F(ShellListTest, LoadingDefersThePathUntilLoaded)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->BeginLoading();
    list->SetPath(folder);
    // While loading, the path is stored and reported back but nothing is listed, and Populate()
    // answers false. Loaded() then binds the stored path.
    EXPECT_EQ(list->Path(), folder);
    EXPECT_FALSE(list->Populate());
    EXPECT_FALSE(captions().contains(QStringLiteral("a.txt")));
    list->Loaded();
    EXPECT_EQ(list->Path(), folder);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("a.txt")});
}

TEST_F(ShellListTest, DisabledListKeepsItsItems)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {QStringLiteral("a.txt")});
    list->SetPath(folder);
    list->setEnabled(false);
    world.tree.file(QStringLiteral("home/work/b.txt"));
    EXPECT_FALSE(list->Populate());
    // The option is remembered but a disabled list is not filled again. The Populate() after
    // enabling catches up with both changes: the parent item, a.txt and b.txt make three.
    list->SetShowParentFolder(true);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("a.txt")});
    list->setEnabled(true);
    EXPECT_TRUE(list->Populate());
    EXPECT_EQ(list->count(), 3);
}

TEST_F(ShellListTest, OddNamesAreListedAndSurviveARefresh)
{
    const QString folder = makeFolder(QStringLiteral("home/work"), {});
    const QByteArray base = QFile::encodeName(folder);
    const QByteArray longName(255, 'x');
    // The first two names differ only in bytes that are not valid UTF-8, so their captions may
    // look alike and cannot tell the items apart. The third is 255 bytes long, the usual limit for
    // a file name on Linux.
    for (const QByteArray& name : {QByteArray("bad-\xff\xfe.txt"), QByteArray("bad-\xfe\xff.txt"), longName}) {
        // Created through the raw bytes: such names do not survive a QString.
        FILE* raw = std::fopen((base + name).constData(), "w");
        ASSERT_NE(raw, nullptr);
        std::fclose(raw);
    }
    list->SetPath(folder);
    EXPECT_EQ(list->count(), 3);
    draw();
    // The refresh matches items against the folder; mixing up the two undecodable names would drop
    // or double an item and change the count.
    list->RefreshItems();
    EXPECT_EQ(list->count(), 3);
}

TEST_F(ShellListTest, UnreadableFolderShowsNothingAndTheNextFolderWorks)
{
    // Root may read a folder whatever its mode, so the chmod below would have no effect. The test
    // then runs itself again without privileges and expects exit code 0; the name passed must stay
    // equal to this test's name.
    if (runningAsRoot()) {
        EXPECT_EQ(runSelfUnprivileged(QStringLiteral("ShellListTest.UnreadableFolderShowsNothingAndTheNextFolderWorks")),
                  0);
        return;
    }
    const QString locked = makeFolder(QStringLiteral("home/locked"), {QStringLiteral("a.txt")});
    const QString open = makeFolder(QStringLiteral("home/open"), {QStringLiteral("b.txt")});
    list->SetPath(locked);
    ASSERT_EQ(list->count(), 1);
    // Mode 0 takes away the right to list the folder after it was read once. It is restored at the
    // end, since a locked folder cannot be emptied when the tree is removed.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    list->Populate();
    EXPECT_EQ(list->count(), 0);
    list->SetPath(open);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("b.txt")});
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}
