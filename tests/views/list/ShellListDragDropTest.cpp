// The list in drag and drop: drops from elsewhere onto its items, its
// " .. " item and its background; drags of its selection; a read-only
// list; links on drop. Drag events are sent as the window system sends them.
#include "platform/core/Application.h"
#include "platform/clipboard/FileMimeData.h"
#include "tests/support/DragEvents.h"
#include "platform/core/MessageBox.h"
#include "platform/dragdrop/DragSource.h"
#include "tests/support/EventLoopWait.h"
#include "tests/views/list/ShellListFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>

namespace {

// One call of the list's OnOperation, copied so that a test can check it after the drag has ended.
// The sender is not kept.
struct Report {
    TZibShellOperations operations;
    QStringList files;
    QString destination;
};

// Shows a folder holding a.txt and target/, with o1.txt and o2.txt lying in a sibling folder as
// the things to drag in. Tests aim at items by caption, then check the returned action, the files
// on disk and the recorded reports.
class ListDragDrop : public ShellListTest {
protected:
    void SetUp() override
    {
        ShellListTest::SetUp();
        engine.verbEnvironment().homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        engine.verbEnvironment().progressDelayMs = 60000;
        // The path ends with a separator: a drop on the background reports this string itself, and
        // a drop on the folder item is expected to report it with "target" appended.
        folder = makeFolder(QStringLiteral("vol/work/here"), {QStringLiteral("a.txt"), QStringLiteral("target/")});
        world.tree.file(QStringLiteral("vol/work/outside/o1.txt"), "1");
        world.tree.file(QStringLiteral("vol/work/outside/o2.txt"), "2");
        // Reports are appended and not replaced, so a test that drags more than once and expects a
        // single report has to clear the vector in between.
        list->OnOperation = [this](QObject*, TZibShellOperations operations, const QStringList& files,
                                   const QString& destination) { reports.push_back({operations, files, destination}); };
        list->SetOleDragDrop(true);
        list->SetShowParentFolder(true);
        list->SetViewStyle(vsReport);
        list->SetPath(folder);
        list->show();
        // Drags are aimed at pixel positions taken from the shown items, so the window has to be
        // up first. A failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        draw();
    }
    // itemRect answers in the list's coordinates while the events go to the viewport, so the point
    // is mapped: if the viewport starts 24 pixels down, y 60 becomes y 36. The caption must be in
    // the list, as the result of itemNamed is dereferenced unchecked.
    QPoint onItem(const QString& caption) const
    {
        return list->viewport()->mapFrom(list.get(),
                                         list->itemRect(*itemNamed(caption), platform::ItemRect::Label).center());
    }
    // A point 40 pixels in from the corner: in a viewport of 400 by 300 the corner is (399, 299)
    // and the point (359, 259). It counts as background only while the items shown do not reach
    // that far.
    QPoint onBackground() const { return list->viewport()->rect().bottomRight() - QPoint(40, 40); }
    // The caller owns the data. A test that passes *outsideFiles() straight into a call is fine,
    // since the temporary lives until the whole expression, and so the drag, is done.
    std::unique_ptr<QMimeData> outsideFiles() const
    {
        return platform::filemime::make({world.bytes(QStringLiteral("vol/work/outside/o1.txt")),
                                         world.bytes(QStringLiteral("vol/work/outside/o2.txt"))},
                                        false);
    }
    // Enters at `pos`, moves there once and drops; the action the drop took (0 when refused).
    Qt::DropAction dragTo(QPoint pos, const QMimeData& data, Qt::KeyboardModifiers modifiers = {},
                          Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                          bool* highlightedOnTheWay = nullptr, const QString& watched = {})
    {
        return sendDrag(list->viewport(), pos, data, modifiers, actions, [&] {
            // The highlight has to be read while the drag hovers, as it is gone after the drop.
            // Without both a pointer and a caption nothing is written, so callers start the flag
            // at the opposite of what they expect.
            if (highlightedOnTheWay && !watched.isEmpty())
                *highlightedOnTheWay = itemNamed(watched)->isDropHighlighted();
        });
    }
    // QFileInfo::exists follows links, so a link counts as existing only when its target does, and
    // a true result does not tell a link from a copy.
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

    QString folder;
    std::vector<Report> reports;
};

// While a drag hovers over a folder the status bar says what letting go
// would do there; once it is dropped the line is cleared.
TEST_F(ListDragDrop, TheStatusBarSaysWhatADropWouldDo)
{
    // The hint is read from the application and not from the list, so the instance must exist
    // before the drags start.
    platform::Application* application = platform::Application::instance();
    ASSERT_NE(application, nullptr);
    QString hovering;
    list->setFocus();
    const Qt::DropAction done = sendDrag(list->viewport(), onItem(QStringLiteral("target")), *outsideFiles(), {},
                                         Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                                         [&] { hovering = application->hint(); });
    EXPECT_EQ(done, Qt::MoveAction);
    EXPECT_EQ(hovering, QStringLiteral("Переместить в «target»"));
    EXPECT_EQ(application->hint(), QString()) << "cleared by the drop";
    // The first drop has already moved both files away, so this drag names paths that are gone.
    // Only the text shown while hovering is checked, and the action returned is left alone.
    sendDrag(list->viewport(), onItem(QStringLiteral("target")), *outsideFiles(), Qt::ControlModifier,
             Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, [&] { hovering = application->hint(); });
    EXPECT_EQ(hovering, QStringLiteral("Копировать в «target»"));
}

TEST_F(ListDragDrop, AFolderItemTakesTheDropAndIsHighlightedMeanwhile)
{
    bool highlighted = false;
    EXPECT_EQ(dragTo(onItem(QStringLiteral("target")), *outsideFiles(), {}, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                     &highlighted, QStringLiteral("target")),
              Qt::MoveAction); // one file system: a move
    EXPECT_TRUE(highlighted);
    // The item must lose its highlight with the drop, not only when a later drag moves elsewhere.
    EXPECT_FALSE(itemNamed(QStringLiteral("target"))->isDropHighlighted());
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/target/o1.txt")));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/outside/o1.txt")));
    // Two files dropped together make one report that lists both, not one report each.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrop) | Operation(sopMove)));
    EXPECT_EQ(reports[0].destination, folder + QStringLiteral("target"));
    EXPECT_EQ(reports[0].files.size(), 2);
}

TEST_F(ListDragDrop, TheBackgroundAFileItemAndTheParentItemDropWhereTheyShould)
{
    // Control turns the default move into a copy, which leaves the originals outside.
    EXPECT_EQ(dragTo(onBackground(), *outsideFiles(), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/o1.txt")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrop) | Operation(sopCopy)));
    EXPECT_EQ(reports[0].destination, folder);

    // A file takes no drops: the folder shown does, nothing is highlighted.
    bool highlighted = true;
    world.tree.file(QStringLiteral("vol/work/outside/o3.txt"), "3");
    // A fresh file is used because o1.txt and o2.txt were just copied into this folder, and
    // dropping them again would meet files of the same name.
    const auto data = platform::filemime::make({world.bytes(QStringLiteral("vol/work/outside/o3.txt"))}, false);
    // The flag starts out true, so finding it false afterwards proves that it was read during the
    // hover and that a.txt was not highlighted.
    EXPECT_EQ(dragTo(onItem(QStringLiteral("a.txt")), *data, Qt::ControlModifier,
                     Qt::CopyAction | Qt::MoveAction, &highlighted, QStringLiteral("a.txt")),
              Qt::CopyAction);
    EXPECT_FALSE(highlighted);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/o3.txt")));

    // " .. " is the folder above.
    const auto up = platform::filemime::make({world.bytes(QStringLiteral("vol/work/here/a.txt"))}, false);
    // The list shows vol/work/here, so a.txt should land in vol/work. No modifier is held, hence a
    // move.
    EXPECT_EQ(dragTo(onItem(QStringLiteral(" .. ")), *up), Qt::MoveAction);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/a.txt")));
}

TEST_F(ListDragDrop, AReadOnlyListTakesNothingAndLinksWhenAsked)
{
    list->setReadOnly(true);
    EXPECT_EQ(dragTo(onBackground(), *outsideFiles()), Qt::IgnoreAction);
    EXPECT_FALSE(exists(QStringLiteral("vol/work/here/o1.txt")));
    // The same drop is repeated on the same spot, so the refusal above can only have come from the
    // read-only state.
    list->setReadOnly(false);
    list->SetCreateLinkOnDrop(true);
    // No modifier is held: the setting alone turns what would be a move into a link.
    EXPECT_EQ(dragTo(onBackground(), *outsideFiles()), Qt::LinkAction);
    // A plain copy would also exist under this name, so the link itself is tested; the next check
    // shows that the original stayed where it was.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("vol/work/here/o1.txt"))).isSymLink());
    EXPECT_TRUE(exists(QStringLiteral("vol/work/outside/o1.txt")));
}

TEST_F(ListDragDrop, ADragOfTheSelectionCarriesItsFilesAndReportsTheEffect)
{
    QList<QByteArray> carried;
    unsigned offered = 0;
    // Stands in for the real drag while it is in scope: BeginOleDrag hands it the data and the
    // allowed effects, and takes the returned value as the outcome.
    platform::ScopedDragPresenter present([&](QMimeData& data, unsigned allowed) {
        carried = platform::filemime::read(&data).localPaths;
        offered = allowed;
        // No file is moved here. The report checked at the end rests on this answer alone.
        return platform::DROPEFFECT_MOVE;
    });
    list->clearSelection();
    itemNamed(QStringLiteral(" .. "))->setSelected(true);
    list->BeginOleDrag(0);
    EXPECT_TRUE(carried.isEmpty()); // " .. " alone starts nothing
    EXPECT_TRUE(reports.empty());

    // The selection is not cleared first, so " .. " is still part of it, and the check below shows
    // that it is left out of the files carried.
    itemNamed(QStringLiteral("a.txt"))->setSelected(true);
    itemNamed(QStringLiteral("target"))->setSelected(true);
    list->BeginOleDrag(0);
    // The folder comes before the file although a.txt was selected first: the order is not that of
    // selecting.
    EXPECT_EQ(carried, (QList<QByteArray>{world.bytes(QStringLiteral("vol/work/here/target")),
                                          world.bytes(QStringLiteral("vol/work/here/a.txt"))}));
    EXPECT_EQ(offered, platform::DROPEFFECT_COPY | platform::DROPEFFECT_MOVE | platform::DROPEFFECT_LINK);
    ASSERT_EQ(reports.size(), 1u);
    // A drag that ends as a move is reported with sopRemove as well, since the files leave this
    // folder.
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrag) | Operation(sopMove) | Operation(sopRemove)));
}

TEST_F(ListDragDrop, ALeftDragIsNotDroppedOnTheBackgroundItCameFrom)
{
    // Both results start as the opposite of what is expected, so a presenter that was not called
    // would fail the test.
    Qt::DropAction ownBackground = Qt::CopyAction;
    Qt::DropAction folderItem = Qt::IgnoreAction;
    // The drop is sent from inside the presenter, while BeginOleDrag is still running, so the list
    // is source and target at the same time.
    platform::ScopedDragPresenter present([&](QMimeData& data, unsigned) {
        ownBackground = dragTo(onBackground(), data);
        // Qt's actions and the drop effects share their values (copy 1, move 2, link 4), so the
        // cast is enough. A refused drop gives 0, and the drag then reports nothing.
        return unsigned(ownBackground);
    });
    itemNamed(QStringLiteral("a.txt"))->setSelected(true);
    list->BeginOleDrag(0);
    EXPECT_EQ(ownBackground, Qt::IgnoreAction);
    EXPECT_TRUE(reports.empty());

    // Takes over from the first presenter, which is still in scope. The selection has not changed,
    // so the second drag carries a.txt again.
    platform::ScopedDragPresenter toFolder([&](QMimeData& data, unsigned) {
        folderItem = dragTo(onItem(QStringLiteral("target")), data);
        return unsigned(folderItem);
    });
    list->BeginOleDrag(0);
    EXPECT_EQ(folderItem, Qt::MoveAction);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/target/a.txt")));
}

// With an administrator's root, another program is offered a copy only (its
// "Move here" would take the file out of the root); the drop targets of
// this window still get the move, and the drag reports it.
TEST_F(ListDragDrop, WithARootOtherProgramsAreOfferedACopyOnly)
{
    constexpr unsigned kAll = platform::DROPEFFECT_COPY | platform::DROPEFFECT_MOVE | platform::DROPEFFECT_LINK;
    unsigned offered = 0;
    platform::ScopedDragPresenter present([&](QMimeData&, unsigned allowed) {
        offered = allowed;
        return platform::DROPEFFECT_MOVE; // a drop inside this window moved
    });
    itemNamed(QStringLiteral("a.txt"))->setSelected(true);
    list->BeginOleDrag(0);
    // The offer describes the latest drag, so it is fetched again after the second one below.
    platform::DragSource::Offer offer = platform::DragSource::lastOffer();
    EXPECT_EQ(offer.outside, kAll) << "without a root, as before";
    EXPECT_EQ(offer.defaultEffect, platform::DROPEFFECT_MOVE);

    // The root contains the folder shown, so the list goes on working in it and only the offer
    // changes.
    engine.verbEnvironment().allowedRoot = world.bytes(QStringLiteral("vol/work"));
    // The first drag has reported too; without this the count below would be 2.
    reports.clear();
    list->BeginOleDrag(0);
    offer = platform::DragSource::lastOffer();
    EXPECT_EQ(offer.inside, kAll);
    EXPECT_EQ(offer.outside, platform::DROPEFFECT_COPY);
    EXPECT_EQ(offer.defaultEffect, platform::DROPEFFECT_COPY);
    EXPECT_EQ(offered, kAll) << "the targets of this window are offered everything";
    ASSERT_EQ(reports.size(), 1u);
    // The move is reported although the outside offer was a copy only: what counts is the effect
    // the drag ended with.
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrag) | Operation(sopMove) | Operation(sopRemove)));
}

TEST_F(ListDragDrop, AnywhereInAnItemsCellIsTheItemInEveryStyle)
{
    // Numbers the files across all styles: four points in the icon style and three in each of the
    // others make cell-1.txt to cell-13.txt. Unique names keep a drop from meeting an earlier file
    // in target.
    int dragged = 0;
    for (const TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport}) {
        SCOPED_TRACE(int(style));
        list->SetViewStyle(style);
        // Changing the style moves the items, so they are laid out again before any rectangle is
        // asked for.
        draw();
        platform::ListItem* target = itemNamed(QStringLiteral("target"));
        ASSERT_NE(target, nullptr);
        const auto inView = [&](platform::ItemRect kind) {
            // Only the corner needs mapping, since the two coordinate systems differ by an offset
            // and the size stays the same.
            const QRect rect = list->itemRect(*target, kind);
            return QRect(list->viewport()->mapFrom(list.get(), rect.topLeft()), rect.size());
        };
        const QRect bounds = inView(platform::ItemRect::Bounds);
        const QRect icon = inView(platform::ItemRect::Icon);
        // The middle of the cell, where a screen reader's rectangle points;
        // in the icon style that is between the picture and the label.
        std::vector<QPoint> points{bounds.center(), bounds.topLeft() + QPoint(1, 1), bounds.bottomRight() - QPoint(1, 1)};
        // One pixel below the picture: a picture 32 high starting at y 4 has its bottom at 35,
        // which puts the point at 36.
        if (style == vsIcon)
            points.push_back(QPoint(icon.center().x(), icon.bottom() + 1));
        for (const QPoint point : points) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(point.x()).arg(point.y()).toStdString());
            reports.clear();
            const QString name = QStringLiteral("cell-%1.txt").arg(++dragged);
            // Each drop moves its file away, so every point needs a new one.
            world.tree.file(QStringLiteral("vol/work/outside/") + name, "c");
            const auto data = platform::filemime::make({world.bytes(QStringLiteral("vol/work/outside/") + name)}, false);
            EXPECT_EQ(dragTo(point, *data), Qt::MoveAction);
            EXPECT_TRUE(exists(QStringLiteral("vol/work/here/target/") + name));
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].destination, folder + QStringLiteral("target"));
        }
    }
}

TEST_F(ListDragDrop, AFolderOfTheListDraggedOntoAnotherFolderMoves)
{
    list->SetViewStyle(vsIcon);
    draw();
    // Writing the file also creates the folder inbox, which the list shows only after the refresh
    // below.
    world.tree.file(QStringLiteral("vol/work/here/inbox/letter.txt"), "l");
    list->RefreshItems();
    draw();
    ASSERT_NE(itemNamed(QStringLiteral("inbox")), nullptr);
    Qt::DropAction overItself = Qt::CopyAction;
    Qt::DropAction overTarget = Qt::IgnoreAction;
    // Both drops happen within one drag. The first must be refused and leave inbox in place, or
    // the second would have nothing to move; only the second result is given back as the outcome.
    platform::ScopedDragPresenter present([&](QMimeData& data, unsigned) {
        const QRect own = list->itemRect(*itemNamed(QStringLiteral("inbox")));
        overItself = dragTo(list->viewport()->mapFrom(list.get(), own.center()), data);
        const QRect cell = list->itemRect(*itemNamed(QStringLiteral("target")));
        overTarget = dragTo(list->viewport()->mapFrom(list.get(), cell.center()), data);
        return unsigned(overTarget);
    });
    list->clearSelection();
    itemNamed(QStringLiteral("inbox"))->setSelected(true);
    list->BeginOleDrag(0);
    EXPECT_EQ(overItself, Qt::IgnoreAction) << "a folder never goes into itself";
    EXPECT_EQ(overTarget, Qt::MoveAction);
    // The file inside is checked, so the folder must have arrived with its contents.
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/target/inbox/letter.txt")));
    EXPECT_FALSE(exists(QStringLiteral("vol/work/here/inbox")));
}

TEST_F(ListDragDrop, AMoveOntoTheBackgroundOfTheFolderItLiesInIsRefused)
{
    // What the tree drags: a folder of the list's folder, over its background.
    const auto target = platform::filemime::make({world.bytes(QStringLiteral("vol/work/here/target"))}, false);
    // No BeginOleDrag is running here, so the refusal has to come from where the dragged path lies
    // and not from the list being the source.
    EXPECT_EQ(dragTo(onBackground(), *target), Qt::IgnoreAction);
    EXPECT_TRUE(reports.empty());
    // With something from elsewhere among them, the rest moves.
    const auto mixed = platform::filemime::make(
        {world.bytes(QStringLiteral("vol/work/here/a.txt")), world.bytes(QStringLiteral("vol/work/outside/o1.txt"))}, false);
    EXPECT_EQ(dragTo(onBackground(), *mixed), Qt::MoveAction);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/o1.txt")));
    // a.txt already lies in this folder, so it is left as it was while o1.txt is brought in.
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/a.txt")));
}

// A drop reports what its file operation did, not what was dragged: of
// three files one meets a file of its name and is skipped, and only the two
// that were made are reported and, once the list shows them, selected.
TEST_F(ListDragDrop, ADropReportsAndSelectsOnlyWhatItMade)
{
    world.tree.file(QStringLiteral("vol/work/outside/o3.txt"), "3");
    world.tree.file(QStringLiteral("vol/work/here/o2.txt"), "already here");
    // The list must show the existing o2.txt before the drop; otherwise finding it unselected at
    // the end would say little.
    list->RefreshItems();
    ASSERT_NE(itemNamed(QStringLiteral("o2.txt")), nullptr);
    const QList<QByteArray> dragged{world.bytes(QStringLiteral("vol/work/outside/o1.txt")),
                                    world.bytes(QStringLiteral("vol/work/outside/o2.txt")),
                                    world.bytes(QStringLiteral("vol/work/outside/o3.txt"))};
    const auto data = platform::filemime::make(dragged, false);

    // The conflict's question is answered "Пропустить", as a visitor would.
    const QByteArray savedAutoDismiss = qgetenv("ZAVEL_AUTO_DISMISS_DIALOGS");
    // The question has to stay open until the timer below clicks its button.
    qunsetenv("ZAVEL_AUTO_DISMISS_DIALOGS");
    int skipped = 0;
    QTimer answerer;
    // dragTo does not return until the question is answered, so the answer comes from a timer that
    // runs in the dialog's own event loop. It polls because no dialog exists yet when it starts,
    // and finds the button by object name, so the caption's language does not matter.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* skip = modal->findChild<QAbstractButton*>(QStringLiteral("skip"))) {
                ++skipped;
                skip->click();
            }
        }
    });
    answerer.start(20);
    const Qt::DropAction done = dragTo(onBackground(), *data, Qt::ControlModifier);
    answerer.stop();
    qputenv("ZAVEL_AUTO_DISMISS_DIALOGS", savedAutoDismiss);

    EXPECT_EQ(done, Qt::CopyAction);
    // Only o2.txt meets a file of its name, so exactly one question is expected for three files.
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/o1.txt")));
    EXPECT_TRUE(exists(QStringLiteral("vol/work/here/o3.txt")));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operations, TZibShellOperations(Operation(sopDrop) | Operation(sopCopy)));
    // The report names the files where they were dragged from, not where they were made.
    EXPECT_EQ(reports[0].files, (QStringList{path(QStringLiteral("vol/work/outside/o1.txt")),
                                             path(QStringLiteral("vol/work/outside/o3.txt"))}));
    EXPECT_EQ(reports[0].destination, folder);

    // The selection follows only once the list has shown the new files, so it is waited for. The
    // item may still be absent on early rounds, hence the null check.
    ASSERT_TRUE(waitUntil([&] {
        const platform::ListItem* o3 = itemNamed(QStringLiteral("o3.txt"));
        return o3 && o3->isSelected();
    }));
    EXPECT_TRUE(itemNamed(QStringLiteral("o1.txt"))->isSelected());
    EXPECT_FALSE(itemNamed(QStringLiteral("o2.txt"))->isSelected()) << "skipped: not the drop's";
    // The total rules out any other selected item, such as a.txt.
    EXPECT_EQ(list->selectedCount(), 2);
}

} // namespace
