// Drop targets of folder objects: which objects take drops, the effect a
// drop has, and the drop carried out through the file operations.
#include "platform/clipboard/FileMimeData.h"
#include "platform/core/PopupMenu.h"
#include "platform/dragdrop/DragSource.h"
#include "platform/dragdrop/DropTarget.h"
#include "platform/namespace/ShellNamespace.h"
#include "tests/platform/namespace/NamespaceTree.h"

#include <QFileInfo>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

using namespace platform;

constexpr unsigned kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

TEST(DropEffect, FollowsTheKeysTheFileSystemsAndWhatTheSourceAllows)
{
    // Without modifier keys the file systems decide: a move within one, a copy between two, and
    // the other of these when the source forbids the first. An effect asked for by key has no such
    // fallback: Shift with only a copy allowed gives none.
    struct Case {
        unsigned keys;
        unsigned allowed;
        bool same;
        unsigned expected;
    } cases[] = {
        {MK_LBUTTON, kAll, true, DROPEFFECT_MOVE},
        {MK_LBUTTON, kAll, false, DROPEFFECT_COPY},
        {MK_LBUTTON | MK_CONTROL, kAll, true, DROPEFFECT_COPY},
        {MK_LBUTTON | MK_SHIFT, kAll, false, DROPEFFECT_MOVE},
        {MK_LBUTTON | MK_CONTROL | MK_SHIFT, kAll, true, DROPEFFECT_LINK},
        {MK_LBUTTON | MK_ALT, kAll, false, DROPEFFECT_LINK},
        {MK_LBUTTON, DROPEFFECT_COPY, true, DROPEFFECT_COPY},   // moving not allowed: a copy
        {MK_LBUTTON, DROPEFFECT_MOVE, false, DROPEFFECT_MOVE},
        {MK_LBUTTON, DROPEFFECT_LINK, true, DROPEFFECT_NONE},   // never a link unless asked
        {MK_LBUTTON | MK_SHIFT, DROPEFFECT_COPY, true, DROPEFFECT_NONE},
        {MK_LBUTTON | MK_ALT, DROPEFFECT_COPY, true, DROPEFFECT_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropTarget::chooseEffect(c.keys, c.allowed, c.same), c.expected) << c.keys << ' ' << c.allowed;
}

// Each test gets its own tree: vol/src holds a.txt and a folder with one file, vol/dst is empty,
// and a link beside them leads to vol/dst. Targets are made over this tree with an environment
// that keeps the Trash inside it and records announced changes.
class Drop : public ::testing::Test {
protected:
    Drop()
    {
        ns = ShellNamespace::create(world.places());
        world.tree.file(QStringLiteral("vol/src/a.txt"), "a");
        world.tree.file(QStringLiteral("vol/src/folder/in.txt"), "i");
        world.tree.folder(QStringLiteral("vol/dst"));
        world.tree.symlink(QStringLiteral("vol/link-to-dst"), world.tree.path(QStringLiteral("vol/dst")));
        environment.homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        // A minute, so that the small operations here end long before the delay runs out.
        environment.progressDelayMs = 60000;
        // Keeps the first path of each announcement and ignores the other arguments.
        environment.changes = [this](long, const QByteArray& a, const QByteArray&) { announced.append(a); };
    }
    // Stays null when the path cannot be parsed, which targetFor() checks before using the folder.
    std::shared_ptr<ShellFolder> folderAt(const QString& relative)
    {
        IdListPtr absolute;
        std::shared_ptr<ShellFolder> folder;
        if (SUCCEEDED(ns->parsePath(world.bytes(relative), absolute)))
            ns->bind(absolute.get(), folder);
        return folder;
    }
    // Null comes back both when the folder or name is not found and when create() refuses the
    // item. A test that expects a refusal must therefore name something that exists in the tree.
    std::unique_ptr<DropTarget> targetFor(const QString& folder, const QString& name)
    {
        const auto parent = folderAt(folder);
        IdListPtr item;
        if (!parent || FAILED(parent->parseDisplayName(name, item)))
            return nullptr;
        return DropTarget::create(parent, item.get(), environment);
    }
    std::unique_ptr<QMimeData> files(const QStringList& relative)
    {
        QList<QByteArray> paths;
        for (const QString& r : relative)
            paths.append(world.bytes(r));
        return filemime::make(paths, false);
    }
    // A whole drag over `target` ending in a drop; the effect done.
    unsigned dragAndDrop(DropTarget& target, const QMimeData& data, unsigned keys, unsigned allowed = kAll)
    {
        // The effect goes both ways: the caller passes in what the source allows and gets back
        // what the target chose. It is set to the allowed effects again before each call,
        // otherwise the answer to one call would narrow the choice in the next.
        unsigned effect = allowed;
        if (target.dragEnter(&data, keys, {}, effect) != S_OK)
            return DROPEFFECT_NONE;
        effect = allowed;
        target.dragOver(keys, {}, effect);
        effect = allowed;
        // The mouse button is already up when a drop arrives, so its bit is taken out while Ctrl,
        // Shift and Alt stay. The target has to remember from the earlier calls which button was
        // dragging; the right-button test depends on this to get its menu.
        target.drop(&data, keys & ~(MK_LBUTTON | MK_RBUTTON), {}, effect);
        return effect;
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(world.tree.path(relative)); }

    // Declared before the namespace built from its places, so it is destroyed after it.
    NamespaceTree world;
    std::shared_ptr<ShellNamespace> ns;
    VerbEnvironment environment;
    QList<QByteArray> announced;
};

TEST_F(Drop, OnlyRealFoldersAndTheTrashTakeDrops)
{
    EXPECT_NE(targetFor(QStringLiteral("vol"), QStringLiteral("dst")), nullptr);
    EXPECT_EQ(targetFor(QStringLiteral("vol/src"), QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(targetFor(QStringLiteral("vol"), QStringLiteral("link-to-dst")), nullptr); // never where a shortcut leads
    IdListPtr trash;
    ns->desktop()->parseDisplayName(QStringLiteral("trash:///"), trash);
    const auto trashTarget = DropTarget::create(ns->desktop(), trash.get(), environment);
    ASSERT_NE(trashTarget, nullptr);
    EXPECT_TRUE(trashTarget->isTrash());
    IdListPtr computer;
    ns->desktop()->parseDisplayName(QStringLiteral("computer:///"), computer);
    EXPECT_EQ(DropTarget::create(ns->desktop(), computer.get(), environment), nullptr);
    // A null item makes the target stand for the folder itself instead of something in it, so
    // folderPath() is that folder's own path.
    const auto own = DropTarget::create(folderAt(QStringLiteral("vol/dst")), nullptr, environment);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->folderPath(), world.bytes(QStringLiteral("vol/dst")));
}

TEST_F(Drop, ADropMovesCopiesOrLinksThroughTheFileOperations)
{
    // One target serves all three drops, so a finished drop must leave it ready for the next
    // dragEnter().
    auto target = targetFor(QStringLiteral("vol"), QStringLiteral("dst"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(dragAndDrop(*target, *files({QStringLiteral("vol/src/a.txt")}), MK_LBUTTON | MK_CONTROL), DROPEFFECT_COPY);
    EXPECT_TRUE(exists(QStringLiteral("vol/dst/a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("vol/src/a.txt")));
    EXPECT_TRUE(announced.contains(world.bytes(QStringLiteral("vol/dst/a.txt"))));

    // No modifier key: source and target lie in the same temporary tree, so the default is a move.
    EXPECT_EQ(dragAndDrop(*target, *files({QStringLiteral("vol/src/folder")}), MK_LBUTTON), DROPEFFECT_MOVE);
    EXPECT_TRUE(exists(QStringLiteral("vol/dst/folder/in.txt")));
    EXPECT_FALSE(exists(QStringLiteral("vol/src/folder")));

    // A new name, because the copy above already put an a.txt into vol/dst and the link would meet
    // a conflict.
    world.tree.file(QStringLiteral("vol/src/b.txt"), "b");
    EXPECT_EQ(dragAndDrop(*target, *files({QStringLiteral("vol/src/b.txt")}), MK_LBUTTON | MK_ALT), DROPEFFECT_LINK);
    EXPECT_EQ(QFileInfo(world.tree.path(QStringLiteral("vol/dst/b.txt"))).symLinkTarget(),
              world.tree.path(QStringLiteral("vol/src/b.txt")));
}

// The drop hands back the operation it ran with its typed result, so that
// whoever reports it names what was made, not what was dragged.
TEST_F(Drop, ADropHandsBackTheOperationItRan)
{
    auto target = targetFor(QStringLiteral("vol"), QStringLiteral("dst"));
    ASSERT_NE(target, nullptr);
    const auto data = files({QStringLiteral("vol/src/a.txt")});
    unsigned effect = kAll;
    ASSERT_EQ(target->dragEnter(data.get(), MK_LBUTTON | MK_CONTROL, {}, effect), S_OK);
    effect = kAll;
    VerbOutcome outcome;
    // A stale value, to see that drop() resets the outcome instead of only filling in what it
    // knows.
    outcome.verb = QStringLiteral("left over");
    EXPECT_EQ(target->drop(data.get(), MK_CONTROL, {}, effect, &outcome), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_TRUE(outcome.verb.isEmpty()) << "no verb ran: a drop";
    EXPECT_TRUE(outcome.operationRan);
    EXPECT_TRUE(outcome.changedFiles());
    EXPECT_EQ(outcome.kind, FileOperationKind::Copy);
    EXPECT_EQ(outcome.sources, QList<QByteArray>{world.bytes(QStringLiteral("vol/src/a.txt"))});
    EXPECT_EQ(outcome.destination, world.bytes(QStringLiteral("vol/dst")));
    EXPECT_EQ(outcome.operation.resultPaths, QList<QByteArray>{world.bytes(QStringLiteral("vol/dst/a.txt"))});
    EXPECT_EQ(outcome.operation.resultSources, outcome.sources);

    // A drop refused before anything ran hands back nothing.
    const auto inside = files({QStringLiteral("vol/dst")});
    // The folder is dropped into itself. The outcome still says from the copy above that an
    // operation ran, so the last check shows that a refusal resets it too. The refusal is told by
    // the effect, while the call itself returns S_OK.
    effect = kAll;
    EXPECT_EQ(target->drop(inside.get(), 0, {}, effect, &outcome), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_FALSE(outcome.operationRan);
}

TEST_F(Drop, ARightButtonDragAsks)
{
    auto target = targetFor(QStringLiteral("vol"), QStringLiteral("dst"));
    ASSERT_NE(target, nullptr);
    QStringList offered;
    // Captured by reference: changing it later changes which entry the presenter picks from the
    // next menu.
    QString choice = QStringLiteral("Отмена");
    ScopedMenuPresenter present([&](QMenu& menu, QPoint) {
        offered.clear();
        for (QAction* action : menu.actions()) {
            // Disabled entries stay in the list with a suffix, so one list shows both what the
            // menu holds and what can be chosen.
            if (!action->isSeparator())
                offered << action->text() + (action->isEnabled() ? QString() : QStringLiteral("(нет)"));
        }
        return findMenuAction(menu, choice);
    });
    const auto data = files({QStringLiteral("vol/src/a.txt")});
    // Cancelling leaves the file where it was, so the same data can be dropped again below.
    EXPECT_EQ(dragAndDrop(*target, *data, MK_RBUTTON), DROPEFFECT_NONE);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Копировать сюда"), QStringLiteral("Переместить сюда"),
                                    QStringLiteral("Создать ссылку здесь"), QStringLiteral("Отмена")}));
    EXPECT_FALSE(exists(QStringLiteral("vol/dst/a.txt")));
    choice = QStringLiteral("Копировать сюда");
    // With only a copy allowed by the source, the move entry is still listed but disabled.
    EXPECT_EQ(dragAndDrop(*target, *data, MK_RBUTTON, DROPEFFECT_COPY), DROPEFFECT_COPY);
    EXPECT_TRUE(offered.contains(QStringLiteral("Переместить сюда(нет)")));
    EXPECT_TRUE(exists(QStringLiteral("vol/dst/a.txt")));
}

TEST_F(Drop, WhatCannotBeDroppedIsRefused)
{
    auto intoItself = targetFor(QStringLiteral("vol/src"), QStringLiteral("folder"));
    ASSERT_NE(intoItself, nullptr);
    unsigned effect = kAll;
    EXPECT_NE(intoItself->dragEnter(files({QStringLiteral("vol/src/folder")}).get(), MK_LBUTTON, {}, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    // The format is the right one for files, but the address names nothing local, so the target
    // has no file to work on.
    QMimeData remote;
    remote.setData(QStringLiteral("text/uri-list"), "https://example.org/x.bin\r\n");
    auto target = targetFor(QStringLiteral("vol"), QStringLiteral("dst"));
    effect = kAll;
    EXPECT_NE(target->dragEnter(&remote, MK_LBUTTON, {}, effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    // Moving objects into the folder they are in would do nothing: the
    // pointer says so before the drop. A copy or the drop menu still may.
    auto own = targetFor(QStringLiteral("vol"), QStringLiteral("src"));
    const auto here = files({QStringLiteral("vol/src/a.txt"), QStringLiteral("vol/src/folder")});
    struct Case {
        unsigned keys;
        unsigned expected;
    } cases[] = {
        {MK_LBUTTON, DROPEFFECT_NONE},
        {MK_LBUTTON | MK_SHIFT, DROPEFFECT_NONE},
        {MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY},
        {MK_RBUTTON, DROPEFFECT_MOVE},
    };
    for (const Case& c : cases) {
        effect = kAll;
        // S_OK even where the effect is none: the data is acceptable and only this key state would
        // do nothing, as Ctrl with the same files gives a copy. Data that can never be dropped, as
        // in the two cases above, is refused by the return value as well.
        EXPECT_EQ(own->dragEnter(here.get(), c.keys, {}, effect), S_OK) << c.keys;
        EXPECT_EQ(effect, c.expected) << c.keys;
        // Ends this round, so that the next dragEnter() starts a new drag with other keys.
        own->dragLeave();
    }
    // Since dragEnter() accepts these files, the helper goes on to a real drop, which must do
    // nothing either.
    EXPECT_EQ(dragAndDrop(*own, *here, MK_LBUTTON), DROPEFFECT_NONE);
    EXPECT_TRUE(exists(QStringLiteral("vol/src/a.txt")));
    // One of them from elsewhere: the drag moves, what is there already stays.
    world.tree.file(QStringLiteral("vol/dst/d.txt"), "d");
    effect = kAll;
    own->dragEnter(files({QStringLiteral("vol/src/a.txt"), QStringLiteral("vol/dst/d.txt")}).get(), MK_LBUTTON, {}, effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    own->dragLeave();
}

TEST_F(Drop, TheTrashTakesDropsAsDeletions)
{
    IdListPtr trash;
    ns->desktop()->parseDisplayName(QStringLiteral("trash:///"), trash);
    auto target = DropTarget::create(ns->desktop(), trash.get(), environment);
    ASSERT_NE(target, nullptr);
    // Ctrl would mean a copy on a folder, but the trash reports a move whatever was asked. Finding
    // the file under files/ in the fixture's Trash shows that it was trashed and not deleted for
    // good.
    EXPECT_EQ(dragAndDrop(*target, *files({QStringLiteral("vol/src/a.txt")}), MK_LBUTTON | MK_CONTROL), DROPEFFECT_MOVE);
    EXPECT_FALSE(exists(QStringLiteral("vol/src/a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("home/.local/share/Trash/files/a.txt")));
}

TEST(DragSource, APresenterPlaysTheDropAndGetsTheFiles)
{
    QList<QByteArray> seen;
    // Stands in for the real drag, so no window or pointer is needed and the paths need not exist.
    // Its answer is masked with the allowed effects: copy, move and link cut back to copy and
    // move.
    ScopedDragPresenter present([&](QMimeData& data, unsigned allowed) {
        seen = filemime::read(&data).localPaths;
        return allowed | DROPEFFECT_LINK; // more than allowed is cut back
    });
    EXPECT_EQ(DragSource::exec(nullptr, {"/a", "/b c"}, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE),
              DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(seen, (QList<QByteArray>{"/a", "/b c"}));
    // The presenter would answer with a copy here, so getting none shows that an empty list ends
    // exec() without its answer being used.
    EXPECT_EQ(DragSource::exec(nullptr, {}, DROPEFFECT_COPY, DROPEFFECT_COPY), DROPEFFECT_NONE);
}

} // namespace
