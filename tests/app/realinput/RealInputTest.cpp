// What a visitor does with the mouse and the keyboard, through the X server:
// the explorer's window runs its event loop in this process while a thread
// of the test moves the pointer, presses buttons and keys with XTest, as a
// hand on a real mouse would. Qt then sees exactly what it sees from a
// person — grabs, drags between programs, the drop menu — not events made
// up for one widget. Results are read from the disk and the window.
//
// Runs only in a real X server (under_xvfb.sh); offscreen it skips.
#include "app/MainForm.h"
#include "platform/core/Application.h"
#include "platform/dragdrop/DragCursor.h"
#include "platform/dragdrop/DragSource.h"
#include "platform/widgets/ListControl.h"
#include "platform/widgets/TreeControl.h"
#include "shell/PathHelpers.h"
#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"
#include "tests/support/AnsweredMessages.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ShownCursor.h"
#include "tests/support/XTestInput.h"
#include "views/list/ZibShellList.h"
#include "views/tree/ZibShellTree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <X11/keysym.h>

#include <atomic>
#include <functional>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// X numbers the pointer buttons 1 left, 2 middle, 3 right, and these values go unchanged to the
// press and release calls of the scripts.
constexpr int kLeft = 1;
constexpr int kRight = 3;

// Two threads share this fixture. The test body, the window and the plain lookups listItem() and
// treeNode() belong to the window's thread; a script given to drive() runs on a second one and
// reaches widgets through ask(). The on...() helpers and awaitOnWindow() call ask() themselves, so
// they belong in scripts and not in the test body.
class RealInput : public ::testing::Test, protected AnsweredMessages {
protected:
    static bool realServer() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    // A skip here returns from SetUp alone. TearDown still runs afterwards, which is why it has to
    // cope with a null form, no raw files and an empty mount path.
    void SetUp() override
    {
        if (!realServer())
            GTEST_SKIP() << "needs a real X server";
        platform::Application::instance()->clearTerminationRequest();
        world.tree.folder(QStringLiteral("vol/Клуб/inbox"));
        world.tree.folder(QStringLiteral("vol/Клуб/archive/old"));
        world.tree.folder(QStringLiteral("vol/outside"));
        // The link sits under the root but leads to a folder beside it, so a drop that followed it
        // would write outside the root.
        world.tree.symlink(QStringLiteral("vol/Клуб/link"), world.tree.path(QStringLiteral("vol/outside")));
        platform::VerbEnvironment& verbs = engine.verbEnvironment();
        verbs.homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        verbs.progressDelayMs = 60000;
        // The open verb is replaced by a stub that reports success and starts no program, so a
        // stray double click has no effect beyond this process.
        verbs.open = [](const QByteArray&, QString&) { return true; };
        // The trailing slash is part of the value: tests append names to it directly, and open()
        // compares it with the list's path, which ends in a slash too.
        root = world.tree.path(QStringLiteral("vol/Клуб")) + u'/';
    }

    void TearDown() override
    {
        // The window goes first, while its files and the mount still exist. The fixture's other
        // members are destroyed only after TearDown, so the mount is detached before the temporary
        // tree goes.
        form.reset();
        for (const QByteArray& path : std::as_const(rawFiles))
            ::unlink(path.constData()); // the temporary tree removes only names a QString can hold
        // MNT_DETACH takes the mount out of the tree at once even if something still holds a file
        // on it; a plain unmount would fail as busy.
        if (!mounted.isEmpty())
            umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
        platform::Application::instance()->setHintHandler({});
    }

    // Opens the window at the top left of the screen, as no window manager
    // moves it, with the list showing the root.
    void open()
    {
        // The settings have to be on disk before the form is built, because the form gets their
        // path in its constructor. AccesedPath is what brings the list to the root, which is
        // awaited below.
        const QString file = world.tree.file(QStringLiteral("config.ini"),
                                             "[Security]\nShowFiles=0\nAccesedPath=" + QFile::encodeName(root) + "\n");
        form = std::make_unique<TMainForm>(file);
        // The window covers x 0 to 999, which leaves the screen from x 1020 on free for the probe
        // window of the tests with a second program.
        form->setGeometry(0, 0, 1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        // List and tree are awaited separately, since one being filled says nothing about the
        // other. A failed ASSERT leaves only open(), so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(waitUntil([&] { return form->ShellList->Path() == root && listItem(QStringLiteral("inbox")); }));
        ASSERT_TRUE(waitUntil([&] { return treeNode(QStringLiteral("inbox")) != nullptr; }));
    }

    QString file(const QString& name, const QByteArray& content = "x")
    {
        return world.tree.file(QStringLiteral("vol/Клуб/") + name, content);
    }
    // QFileInfo::exists() follows links and is false for one whose target is gone; isSymLink()
    // makes such a link count as present.
    bool exists(const QString& inRoot) const { return QFileInfo(root + inRoot).exists() || QFileInfo(root + inRoot).isSymLink(); }

    // Compares whole captions and returns the first match, or null when there is none. Conditions
    // rely on the null to wait for an item to appear or to vanish.
    platform::ListItem* listItem(const QString& caption) const
    {
        for (int i = 0; i < form->ShellList->count(); ++i) {
            if (form->ShellList->item(i)->caption() == caption)
                return form->ShellList->item(i);
        }
        return nullptr;
    }
    // A node by its texts below the top-level node ("archive/old").
    platform::TreeNode* treeNode(const QString& path) const
    {
        // An empty path has no parts, so the loop is skipped and the top-level node itself is
        // returned.
        platform::TreeNode* node = form->ShellTree->firstNode();
        for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
            // Each part starts with nothing found. For "archive/old" the first round finds archive
            // among the top node's children and the second finds old below it; if archive is
            // missing, node becomes null and the remaining rounds leave it null.
            platform::TreeNode* found = nullptr;
            for (int i = 0; node && i < node->childCount(); ++i) {
                if (node->child(i)->text() == part)
                    found = node->child(i);
            }
            node = found;
        }
        return node;
    }

    // ---- The hand: a thread of its own, asking the window where things are ----

    // Runs `script` with real input while this thread runs the event loop.
    void drive(const std::function<void(XTestInput&)>& script)
    {
        // Written by the script's thread and polled by this one, hence atomic. The failure text
        // beside it needs no lock, as it is read only after join().
        std::atomic<bool> done = false;
        std::string failure;
        std::thread hand([&] {
            try {
                XTestInput input;
                script(input);
            } catch (const std::exception& error) {
                // Scripts report trouble by throwing. An exception that left the thread function
                // would end the whole process, so it is kept as text and turned into a test
                // failure on the test's own thread.
                failure = error.what();
            }
            done = true;
        });
        // A script that fails while a menu or a drag holds the window in a
        // loop of its own would leave it there: the watchdog ends both.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (!done)
                return;
            // Closing the popup or cancelling the drag lets the nested loop return, and only then
            // can the wait further down the stack see that the script is done.
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            QDrag::cancel();
        });
        // A QTimer can be started only from the thread it lives in, so the script's thread cannot
        // start the watchdog itself. This timer polls the flag instead, and timers also fire
        // inside the nested loops of menus and drags.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The watchdog is armed only after the script has ended, giving the window three
            // seconds to finish by itself. Once it has fired it is inactive again, so a second
            // popup left open gets its turn after another three seconds.
            if (done && !watchdog.isActive())
                watchdog.start(3000);
        });
        ticker.start(100);
        const bool ended = waitUntil([&] { return done.load(); }, 120000);
        if (!ended)
            ADD_FAILURE() << "the input script did not end";
        // The join is needed after a timeout too, because destroying a thread that is still
        // joinable terminates the process.
        hand.join();
        // ADD_FAILURE is not fatal: after a failed script the test goes on, and the checks behind
        // drive() still run and report.
        if (!failure.empty())
            ADD_FAILURE() << failure;
    }

    // A marker after a script's input: the same hand moves the pointer onto
    // the bottom of the window. The X server hands out input in the order
    // it came, so once the window has seen that move, everything the
    // script did before (drops, cancels, releases) has been handled, and so
    // has what it queued. A check that nothing came of the input follows
    // this, not a length of time.
    void awaitInputHandled()
    {
        // With the window at 0,0 and 1000 by 700 pixels this is the point (500, 696).
        const QPoint marker = form->mapToGlobal(QPoint(form->width() / 2, form->height() - 4));
        class MoveSeen : public QObject {
        public:
            // A filter on the application object sees the events of every widget, so it does not
            // matter which one lies under the marker. It is installed before the script starts, so
            // the move cannot slip by unseen.
            explicit MoveSeen(QPoint at) : m_at(at) { qApp->installEventFilter(this); }
            bool seen = false;

        protected:
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == m_at)
                    seen = true;
                // The base class returns false, so the event goes on to its receiver; the filter
                // watches and takes nothing.
                return QObject::eventFilter(watched, event);
            }

        private:
            QPoint m_at;
        } move(marker);
        drive([&](XTestInput& hand) {
            // Going to (508, 696) first makes the next step a real change of position. If the
            // pointer already rested on the marker, moving it there would produce no event and the
            // wait would fail.
            hand.moveTo(marker + QPoint(8, 0));
            hand.moveTo(marker);
        });
        EXPECT_TRUE(waitUntil([&] { return move.seen; }, 30000)) << "the window never saw the marker move";
        EXPECT_TRUE(waitForQueuedMarker());
    }

    // Runs `question` on the window's thread and hands its answer to the script.
    template <class Question>
    static auto ask(Question question)
    {
        using Answer = decltype(question());
        // A void question needs its own branch, since no variable of type void can be declared to
        // hold its answer.
        if constexpr (std::is_void_v<Answer>) {
            QMetaObject::invokeMethod(qApp, question, Qt::BlockingQueuedConnection);
        } else {
            Answer answer{};
            // The blocking connection holds the calling thread until the lambda has run, which is
            // what makes capturing locals by reference valid. Called from the window's own thread
            // it would deadlock. A nested loop of a menu or drag serves the call as well, so
            // scripts can ask while one is open.
            QMetaObject::invokeMethod(qApp, [&] { answer = question(); }, Qt::BlockingQueuedConnection);
            return answer;
        }
    }

    // Asks until `condition` holds on the window's thread, or throws.
    static void awaitOnWindow(const std::function<bool()>& condition, const char* what, int timeoutMs = 10000)
    {
        // Only the pauses are counted, not the time the questions take. With the default limit the
        // condition is tried at 0, 50 and so on up to 10050, and the failure at 10050 throws.
        for (int waited = 0; !ask(condition); waited += 50) {
            if (waited > timeoutMs)
                throw std::runtime_error(std::string("waited in vain for ") + what);
            XTestInput::pause(50ms);
        }
    }

    // Global centre of a list item's picture (scrolled into view first).
    QPoint onListItem(const QString& caption) const
    {
        // The lambda answers (-1, -1) for a missing item and found() throws afterwards, on the
        // script's thread. Thrown inside the lambda, the exception would travel through Qt's event
        // loop on the window's thread.
        return found(caption, ask([&] {
            platform::ListItem* item = listItem(caption);
            if (!item)
                return QPoint(-1, -1);
            // Scrolling comes before measuring, as the rectangle is relative to what the viewport
            // shows now. For the same reason the returned point holds only until the list scrolls
            // again.
            form->ShellList->scrollToItem(*item);
            return form->ShellList->mapToGlobal(form->ShellList->itemRect(*item, platform::ItemRect::Icon).center());
        }));
    }
    QPoint onTreeNode(const QString& path) const
    {
        // An empty path names the top-level node. Unlike the list version this does not scroll, so
        // the node has to be in view already.
        return found(path.isEmpty() ? QStringLiteral("the top-level node") : path, ask([&] {
            platform::TreeNode* node = path.isEmpty() ? form->ShellTree->firstNode() : treeNode(path);
            if (!node)
                return QPoint(-1, -1);
            return form->ShellTree->mapToGlobal(form->ShellTree->nodeRect(*node, platform::ItemRect::Label).center());
        }));
    }
    QPoint found(const QString& what, QPoint where) const
    {
        // The window lies at the screen's origin, so a point inside it has no negative x and -1
        // can mean "not there". The message asks the window for the current path, which tells a
        // list in the wrong folder from a missing item.
        if (where.x() < 0)
            throw std::runtime_error("not on the screen: " + what.toStdString() + " (the list shows "
                                     + ask([&] { return form->ShellList->Path(); }).toStdString() + ")");
        return where;
    }
    // A point `inset` pixels above the bottom of the list's viewport: at its
    // right (the background beside the few items of a folder) or its middle.
    QPoint onListViewport(int inset, bool right = true) const
    {
        // On the right side the inset counts from both edges: 40 gives a point 40 pixels left of
        // the right edge and 40 above the bottom. In the middle it counts from the bottom alone.
        return ask([&] {
            QWidget* viewport = form->ShellList->activeView()->viewport();
            const int x = right ? viewport->width() - inset : viewport->width() / 2;
            return viewport->mapToGlobal(QPoint(x, viewport->height() - inset));
        });
    }
    QPoint onWidget(QWidget* widget) const
    {
        return ask([&] { return widget->mapToGlobal(widget->rect().center()); });
    }

    // The pause gives the window time to react but proves nothing. Scripts that depend on the
    // outcome follow a click with awaitOnWindow(), and test bodies with waitUntil().
    static void click(XTestInput& hand, QPoint at, int button = kLeft)
    {
        hand.moveTo(at);
        hand.press(button);
        hand.release(button);
        XTestInput::pause(150ms);
    }

    // Presses at `from`, moves past the drag distance and on to `to`, where
    // the button is held for `hold` before the script goes on.
    static void dragTo(XTestInput& hand, QPoint from, QPoint to, int button, std::chrono::milliseconds hold = 300ms)
    {
        // Catches ends that did not come through found(), such as points a script works out
        // itself.
        if (from.x() < 0 || to.x() < 0)
            throw std::runtime_error("a drag end is not on the screen");
        hand.moveTo(from);
        XTestInput::pause(100ms);
        hand.press(button);
        snapshot("pressed");
        // The offsets add up to 12 and then 40 pixels of travel, counted as x plus y, against Qt's
        // default start distance of 10. The drag therefore begins near its source, before the long
        // way to the target.
        hand.glideTo(from + QPoint(6, 6), 3);
        hand.glideTo(from + QPoint(20, 20), 3);
        hand.glideTo(to, 16);
        // One pixel aside and back gives the target further moves to answer, the last of them
        // exactly at the end point.
        hand.moveTo(to + QPoint(1, 0));
        hand.moveTo(to);
        // The button is still down on return. Each caller has to end the drag with drop() or with
        // a key and a release, or the next script starts with a pressed button.
        XTestInput::pause(hold);
    }
    // With ZAVEL_TEST_SHOTS=DIR set, the screen at this step goes to DIR/NAME.png.
    static void snapshot(const char* name)
    {
        const QByteArray folder = qgetenv("ZAVEL_TEST_SHOTS");
        // The running number goes in front of the name and carries on across tests, so a first
        // drag gives 001-pressed.png and then 002-before-drop.png, and repeated steps do not
        // overwrite each other. The capture runs to its end before the script moves on, so the
        // picture shows this very step.
        static int taken = 0;
        if (!folder.isEmpty())
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"),
                               QStringLiteral("%1/%2-%3.png").arg(QFile::decodeName(folder)).arg(++taken, 3, 10, QLatin1Char('0')).arg(QLatin1String(name))});
    }
    static void drop(XTestInput& hand, int button)
    {
        snapshot("before-drop");
        hand.release(button);
        XTestInput::pause(300ms);
    }

    QToolButton* viewButton(platform::ViewStyle style, bool thumbnails) const
    {
        // Thumbnails are tested first because that case also carries the style Icon; the switch
        // alone would give the button for large icons.
        if (thumbnails)
            return form->TumbnailsButton;
        switch (style) {
        case platform::ViewStyle::Icon: return form->LargeIconsButton;
        case platform::ViewStyle::SmallIcon: return form->SmallIconsButton;
        case platform::ViewStyle::List: return form->IconListButton;
        case platform::ViewStyle::Report: return form->DetailsButton;
        }
        return nullptr;
    }

    // Declared before the engine, which is built from its places; destruction runs the other way,
    // so the tree outlives the engine.
    NamespaceTree world;
    ShellEngine engine{world.places()};
    QString root;
    // Set only once a mount has succeeded, so TearDown unmounts nothing that was not mounted.
    QString mounted;
    // Full paths as raw bytes, because these names would not survive the way through a QString.
    QList<QByteArray> rawFiles;
    std::unique_ptr<TMainForm> form;
};

// ---- Dragging from every view of the list ------------------------------------------

struct ViewCase {
    // Becomes part of the file names and of the failure trace, so it has to differ from case to
    // case.
    const char* name;
    platform::ViewStyle style;
    bool thumbnails;
};

// The last row shares its style with "icons", so the style and the thumbnail flag have to be
// checked together to know which view is on.
const ViewCase kViews[] = {
    {"details", platform::ViewStyle::Report, false},
    {"icons", platform::ViewStyle::Icon, false},
    {"small-icons", platform::ViewStyle::SmallIcon, false},
    {"list", platform::ViewStyle::List, false},
    {"thumbnails", platform::ViewStyle::Icon, true},
};

TEST_F(RealInput, AFileDraggedFromEveryViewMovesOntoATreeFolderAndAListFolder)
{
    // Two files per view, because each successful drag moves its file away; the details view uses
    // up to-tree-details.txt and to-item-details.txt.
    for (const ViewCase& view : kViews) {
        file(QStringLiteral("to-tree-%1.txt").arg(QLatin1String(view.name)));
        file(QStringLiteral("to-item-%1.txt").arg(QLatin1String(view.name)));
    }
    ASSERT_NO_FATAL_FAILURE(open());
    for (const ViewCase& view : kViews) {
        SCOPED_TRACE(view.name);
        const QString toTree = QStringLiteral("to-tree-%1.txt").arg(QLatin1String(view.name));
        const QString toItem = QStringLiteral("to-item-%1.txt").arg(QLatin1String(view.name));
        ASSERT_TRUE(waitUntil([&] { return listItem(toTree) && listItem(toItem); }));
        drive([&](XTestInput& hand) {
            click(hand, onWidget(viewButton(view.style, view.thumbnails)));
            // The item is part of the condition because a point is taken from it right after:
            // onListItem() throws if the list has no such item at that moment.
            awaitOnWindow([&] { return form->ShellList->viewStyle() == view.style && form->ShellList->Thumbnails() == view.thumbnails
                                       && listItem(toTree); },
                          "the view");
            dragTo(hand, onListItem(toTree), onTreeNode(QStringLiteral("inbox")), kLeft);
            drop(hand, kLeft);
        });
        // Present in the new place and gone from the old one: the first half alone would also hold
        // for a copy.
        EXPECT_TRUE(waitUntil([&] { return exists(QStringLiteral("inbox/") + toTree) && !exists(toTree); }));
        EXPECT_TRUE(waitUntil([&] { return listItem(toTree) == nullptr; })) << "the list follows";

        drive([&](XTestInput& hand) { dragTo(hand, onListItem(toItem), onListItem(QStringLiteral("archive")), kLeft); drop(hand, kLeft); });
        EXPECT_TRUE(waitUntil([&] { return exists(QStringLiteral("archive/") + toItem) && !exists(toItem); }));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(RealInput, AFileDraggedOntoAnotherFileSystemIsCopiedWhole)
{
    const QString usb = world.tree.folder(QStringLiteral("vol/Клуб/usb"));
    // Mounting needs privileges the test may lack, and then it skips. The mount comes before the
    // window opens, so the folder is already another file system when it is first listed.
    if (mount("zavel-test", QFile::encodeName(usb).constData(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "cannot mount a second file system here";
    mounted = usb;
    QByteArray content(3 * 1024 * 1024, '\0');
    // Since 4096 times 7 is a multiple of 256, the first term alone would make all 4096-byte
    // blocks equal. The second term shifts each: block 0 starts with 0, block 1 with 1. A lost
    // block or one swapped with its neighbour thus shows in the comparison, not only a wrong
    // length.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 4096);
    file(QStringLiteral("photo.raw"), content);
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitUntil([&] { return treeNode(QStringLiteral("usb")) != nullptr; }));

    drive([&](XTestInput& hand) { dragTo(hand, onListItem(QStringLiteral("photo.raw")), onTreeNode(QStringLiteral("usb")), kLeft); drop(hand, kLeft); });

    ASSERT_TRUE(waitUntil([&] { return QFileInfo(usb + QStringLiteral("/photo.raw")).size() == content.size(); }));
    QFile copy(usb + QStringLiteral("/photo.raw"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), content);
    EXPECT_TRUE(exists(QStringLiteral("photo.raw"))) << "across file systems a drag copies";
}

// ---- The tree as a source: its press does not navigate before a drag -----------------

TEST_F(RealInput, ATreeFolderDraggedOntoAListFolderItemMovesAndTheListStaysWhereItWas)
{
    // A file inside the folder shows that the move took the contents along and not just the
    // directory.
    world.tree.file(QStringLiteral("vol/Клуб/inbox/letter.txt"), "l");
    ASSERT_NO_FATAL_FAILURE(open());
    QString listDuringDrag;
    drive([&](XTestInput& hand) {
        dragTo(hand, onTreeNode(QStringLiteral("inbox")), onListItem(QStringLiteral("archive")), kLeft, 600ms);
        // Read while the button is still held. After the drop the path could have changed for
        // other reasons and would say nothing about the press.
        listDuringDrag = ask([&] { return form->ShellList->Path(); });
        drop(hand, kLeft);
    });
    EXPECT_EQ(listDuringDrag, root) << "pressing a tree node to drag it must not send the list there";
    ASSERT_TRUE(waitUntil([&] { return exists(QStringLiteral("archive/inbox/letter.txt")) && !exists(QStringLiteral("inbox")); }));
    EXPECT_TRUE(waitUntil([&] { return listItem(QStringLiteral("inbox")) == nullptr; })) << "the list follows";
    EXPECT_TRUE(waitUntil([&] { return treeNode(QStringLiteral("inbox")) == nullptr; })) << "the tree follows";
}

TEST_F(RealInput, AClickOnATreeNodeStillSelectsItOnRelease)
{
    ASSERT_NO_FATAL_FAILURE(open());
    drive([&](XTestInput& hand) { click(hand, onTreeNode(QStringLiteral("archive"))); });
    EXPECT_TRUE(waitUntil([&] { return form->ShellList->Path() == root + QStringLiteral("archive/"); }));
    EXPECT_EQ(form->ShellTree->selected(), treeNode(QStringLiteral("archive")));
}

TEST_F(RealInput, TheTopLevelNodeIsNotDraggedAndADropOnAShortcutWritesNothingWhereItLeads)
{
    file(QStringLiteral("note.txt"));
    ASSERT_NO_FATAL_FAILURE(open());
    drive([&](XTestInput& hand) {
        // The empty name stands for the top-level node. Had it been dragged, something would have
        // arrived in archive, which is checked below to hold only "old".
        dragTo(hand, onTreeNode(QString()), onListItem(QStringLiteral("archive")), kLeft);
        drop(hand, kLeft);
        dragTo(hand, onTreeNode(QStringLiteral("inbox")), onListItem(QStringLiteral("link")), kLeft);
        drop(hand, kLeft);
    });
    // Neither drag is meant to leave a trace, so there is no result to wait for; the marker shows
    // that both were handled before the checks look at the disk.
    awaitInputHandled();
    EXPECT_TRUE(QDir(root).exists());
    EXPECT_TRUE(QDir(root + QStringLiteral("archive")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries) == QStringList{QStringLiteral("old")});
    EXPECT_TRUE(QDir(world.tree.path(QStringLiteral("vol/outside"))).isEmpty()) << "nothing was written where the shortcut leads";
    EXPECT_TRUE(exists(QStringLiteral("inbox")));
}

// ---- Holding still -------------------------------------------------------------------

TEST_F(RealInput, HoldingStillOverACollapsedTreeNodeOpensIt)
{
    file(QStringLiteral("held.txt"));
    ASSERT_NO_FATAL_FAILURE(open());
    bool expandedWhileHeld = false;
    drive([&](XTestInput& hand) {
        dragTo(hand, onListItem(QStringLiteral("held.txt")), onTreeNode(QStringLiteral("archive")), kLeft, 3500ms);
        // Asked before Escape, while the file is still held over the node. The node is known to
        // exist, as onTreeNode() would have thrown otherwise.
        expandedWhileHeld = ask([&] { return treeNode(QStringLiteral("archive"))->isExpanded(); });
        // Escape has to come before the release: letting go first would drop the file into
        // archive.
        hand.tapKey(XK_Escape);
        XTestInput::pause(300ms);
        hand.release(kLeft);
    });
    EXPECT_TRUE(expandedWhileHeld);
    awaitInputHandled();
    EXPECT_TRUE(exists(QStringLiteral("held.txt"))) << "Escape cancelled the drag";
}

TEST_F(RealInput, HoldingStillNearTheBottomOfALongListScrollsIt)
{
    for (int i = 0; i < 400; ++i)
        world.tree.file(QStringLiteral("vol/Клуб/many/file-%1.txt").arg(i, 3, 10, QLatin1Char('0')), "m");
    ASSERT_NO_FATAL_FAILURE(open());
    form->ShellList->SetPath(root + QStringLiteral("many/"));
    ASSERT_TRUE(waitUntil([&] { return form->ShellList->count() >= 400; }));
    QScrollBar* bar = form->ShellList->activeView()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    // Starting from the top leaves the bar its full range to move down; at its maximum it could
    // not scroll and the test would fail without cause.
    bar->setValue(0);
    int scrolled = 0;
    drive([&](XTestInput& hand) {
        const QPoint bottom = onListViewport(6, false);
        dragTo(hand, onTreeNode(QStringLiteral("inbox")), bottom, kLeft, 200ms);
        // Measured with the drag already resting near the edge, so the difference counts only what
        // the list scrolls while the pointer holds still.
        const int before = ask([&] { return bar->value(); });
        XTestInput::pause(1500ms);
        scrolled = ask([&] { return bar->value(); }) - before;
        hand.tapKey(XK_Escape);
        XTestInput::pause(300ms);
        hand.release(kLeft);
    });
    EXPECT_GT(scrolled, 0);
    EXPECT_TRUE(exists(QStringLiteral("inbox")));
}

// ---- The right button and cancelling -----------------------------------------------

struct MenuCase {
    // Compared as UTF-8 with the whole text of a menu action, so a changed menu text makes the
    // script throw.
    const char* caption;
    bool copied;     // the file is in inbox as a copy
    bool moved;      // ... and gone from the root
    bool linked;     // inbox holds a shortcut to it
};

TEST_F(RealInput, ARightButtonDragAsksWithTheDropMenuAndDoesWhatWasChosen)
{
    // At most one flag is set per case, and all three are false for the entry that cancels. The
    // loops below count to 4 and have to follow the number of rows.
    const MenuCase cases[] = {
        {"Копировать сюда", true, false, false},
        {"Переместить сюда", false, true, false},
        {"Создать ссылку здесь", false, false, true},
        {"Отмена", false, false, false},
    };
    for (int i = 0; i < 4; ++i)
        file(QStringLiteral("right-%1.txt").arg(i), "r");
    ASSERT_NO_FATAL_FAILURE(open());
    for (int i = 0; i < 4; ++i) {
        const MenuCase& menuCase = cases[i];
        SCOPED_TRACE(menuCase.caption);
        const QString name = QStringLiteral("right-%1.txt").arg(i);
        ASSERT_TRUE(waitUntil([&] { return listItem(name) != nullptr; }));
        drive([&](XTestInput& hand) {
            dragTo(hand, onListItem(name), onTreeNode(QStringLiteral("inbox")), kRight);
            drop(hand, kRight);
            // The release only starts the menu, which then runs a loop of its own on the window's
            // thread. Queued questions are served there, so the script can find the entry and
            // click it while the menu is open.
            awaitOnWindow([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, "the drop menu");
            const QPoint entry = ask([&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                for (QAction* action : menu->actions()) {
                    if (action->text() == QString::fromUtf8(menuCase.caption))
                        return menu->mapToGlobal(menu->actionGeometry(action).center());
                }
                return QPoint(-1, -1);
            });
            // Throwing leaves the menu open; the watchdog in drive() closes it, and the test goes
            // on to report the failure.
            if (entry.x() < 0)
                throw std::runtime_error("the drop menu lacks the entry");
            click(hand, entry);
        });
        const QString target = root + QStringLiteral("inbox/") + name;
        // A chosen action is awaited by its result in inbox. Cancelling has no result, so there
        // the handling of the input is awaited instead.
        if (menuCase.copied || menuCase.moved || menuCase.linked)
            ASSERT_TRUE(waitUntil([&] { return QFileInfo(target).exists() || QFileInfo(target).isSymLink(); }));
        else
            awaitInputHandled();
        EXPECT_EQ(QFileInfo(target).isSymLink(), menuCase.linked);
        // isFile() follows links and is true for a shortcut to a file as well, so links are taken
        // out to leave real copies and moved files.
        EXPECT_EQ(QFileInfo(target).isFile() && !QFileInfo(target).isSymLink(), menuCase.copied || menuCase.moved);
        EXPECT_EQ(exists(name), !menuCase.moved);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The menu of a right click opens on release (a press and a move may still
// become a drag); a right click on a tree node also selects it.
TEST_F(RealInput, ARightClickOpensTheContextMenuOnRelease)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Both flags start at the value that fails their check, so a script that throws early cannot
    // pass by leaving them untouched.
    bool menuWhilePressed = true;
    bool menuAfterRelease = false;
    drive([&](XTestInput& hand) {
        hand.moveTo(onTreeNode(QStringLiteral("archive")));
        hand.press(kRight);
        XTestInput::pause(400ms);
        menuWhilePressed = ask([] { return QApplication::activePopupWidget() != nullptr; });
        hand.release(kRight);
        awaitOnWindow([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, "the context menu");
        menuAfterRelease = true;
        hand.tapKey(XK_Escape);
        // The menu has to be gone before the script ends, or its loop would go on holding the
        // window's thread.
        awaitOnWindow([] { return QApplication::activePopupWidget() == nullptr; }, "the menu to close");
    });
    EXPECT_FALSE(menuWhilePressed);
    EXPECT_TRUE(menuAfterRelease);
    EXPECT_EQ(form->ShellTree->selected(), treeNode(QStringLiteral("archive")));
}

TEST_F(RealInput, EscapeOrAnotherButtonCancelsADrag)
{
    file(QStringLiteral("stay.txt"));
    ASSERT_NO_FATAL_FAILURE(open());
    drive([&](XTestInput& hand) {
        dragTo(hand, onListItem(QStringLiteral("stay.txt")), onTreeNode(QStringLiteral("inbox")), kLeft);
        hand.tapKey(XK_Escape);
        XTestInput::pause(200ms);
        hand.release(kLeft);
        XTestInput::pause(300ms);

        dragTo(hand, onListItem(QStringLiteral("stay.txt")), onTreeNode(QStringLiteral("inbox")), kLeft);
        // Pressed while the left button still holds the drag. The right button is released first,
        // so the later left release comes after the cancel and must not count as a drop.
        hand.press(kRight);
        XTestInput::pause(200ms);
        hand.release(kRight);
        hand.release(kLeft);
        XTestInput::pause(300ms);
    });
    awaitInputHandled();
    EXPECT_TRUE(exists(QStringLiteral("stay.txt")));
    EXPECT_FALSE(exists(QStringLiteral("inbox/stay.txt")));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu came after the cancelled drag";
}

// ---- Between this window and another program ------------------------------------------

class DropProbeProcess {
public:
    // The probe takes its report file, then x, y, width and height, then the files it offers for
    // dragging; with no paths it serves as a target only.
    DropProbeProcess(const QString& out, QRect geometry, const QList<QByteArray>& paths = {})
    {
        QStringList arguments{out, QString::number(geometry.x()), QString::number(geometry.y()),
                              QString::number(geometry.width()), QString::number(geometry.height())};
        for (const QByteArray& path : paths)
            arguments << QFile::decodeName(path);
        m_process.start(QStringLiteral(ZAVEL_DROP_PROBE), arguments);
    }
    ~DropProbeProcess()
    {
        // Asks the process to end and waits up to five seconds, so its window is normally gone
        // from the screen before the next test.
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(10000); }
    // Until the probe says its window is on the screen.
    bool mapped()
    {
        return waitUntil([&] {
            // Output may arrive in pieces, such as "map" and then "ped", so it is gathered and the
            // whole text searched each time.
            m_said += m_process.readAllStandardOutput();
            return m_said.contains("mapped\n");
        }, 30000);
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

QList<QByteArray> urisIn(const QByteArray& report)
{
    QList<QByteArray> paths;
    for (const QByteArray& line : report.split('\n')) {
        const QByteArray uri = line.trimmed();
        if (uri.startsWith("file://"))
            paths.append(QByteArray::fromPercentEncoding(uri.mid(7)));
    }
    return paths;
}

TEST_F(RealInput, FilesTravelIntactBetweenTheListAndAnotherProgram)
{
    // The bytes 0xFF and 0xFE occur in no valid UTF-8 text. The dot after them is not a hex digit,
    // so it ends the escape.
    const QByteArray rawName = "kein-utf8-\xff\xfe.txt";
    {
        // Made with the raw bytes: a QString cannot hold a name that is not UTF-8.
        rawFiles.append(QFile::encodeName(root) + rawName);
        const int fd = ::open(rawFiles.last().constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "raw", 3), 3);
        ::close(fd);
    }
    file(QStringLiteral("с пробелами и кириллицей.txt"), "ru");
    // Lies under the root on purpose: files from outside it are refused, which the next test
    // checks.
    const QString incoming = world.tree.file(QStringLiteral("vol/Клуб/inbox/из другой программы.txt"), "in");
    ASSERT_NO_FATAL_FAILURE(open());

    const QString out = world.tree.path(QStringLiteral("probe.out"));
    // The window spans x 1020 to 1259 and y 40 to 339, so the point (1140, 190) used below is its
    // centre, clear of the explorer's right edge.
    DropProbeProcess probe(out, QRect(1020, 40, 240, 300), {QFile::encodeName(incoming)});
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.mapped());

    // How the undecodable bytes appear in the caption is left open; the item is found by the plain
    // part of its name and its real caption is used from then on.
    const QString rawCaption = [&] {
        for (int i = 0; i < form->ShellList->count(); ++i) {
            if (form->ShellList->item(i)->caption().startsWith(QStringLiteral("kein-utf8-")))
                return form->ShellList->item(i)->caption();
        }
        return QString();
    }();
    ASSERT_FALSE(rawCaption.isEmpty());
    drive([&](XTestInput& hand) {
        // Two files selected with Ctrl, dragged out together.
        click(hand, onListItem(rawCaption));
        hand.pressKey(XK_Control_L);
        click(hand, onListItem(QStringLiteral("с пробелами и кириллицей.txt")));
        // Ctrl is let go before the drag, as held during one it would ask for a copy by itself.
        // Pressing on an item already selected then carries both files.
        hand.releaseKey(XK_Control_L);
        dragTo(hand, onListItem(QStringLiteral("с пробелами и кириллицей.txt")), QPoint(1140, 190), kLeft);
        drop(hand, kLeft);
    });
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(out).size() > 0; }));
    QFile report(out);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray received = report.readAll();
    const QList<QByteArray> arrived = urisIn(received);
    report.close();
    // Under a root another program is offered a copy only, and takes one.
    EXPECT_TRUE(received.startsWith("drop 1 offered 1\n")) << received.left(40).constData();
    const QByteArray rootBytes = QFile::encodeName(root);
    // Compared as bytes from end to end, because a detour through a QString would already change
    // the raw name.
    EXPECT_TRUE(arrived.contains(rootBytes + rawName));
    EXPECT_TRUE(arrived.contains(rootBytes + QByteArray("с пробелами и кириллицей.txt")));
    EXPECT_EQ(arrived.size(), 2);

    // And from the other program into the list's background.
    QFile::remove(out);
    drive([&](XTestInput& hand) {
        const QPoint background = onListViewport(40);
        dragTo(hand, QPoint(1140, 190), background, kLeft);
        drop(hand, kLeft);
    });
    EXPECT_TRUE(waitUntil([&] { return exists(QStringLiteral("из другой программы.txt")); }));
    EXPECT_TRUE(waitUntil([&] { return listItem(QStringLiteral("из другой программы.txt")) != nullptr; }));
}

// Another program's drag of a file outside the root is not taken: the
// file stays where it is, and nothing arrives.
TEST_F(RealInput, ADragFromOutsideTheRootIsRefused)
{
    const QString outside = world.tree.file(QStringLiteral("vol/outside/private.txt"), "p");
    ASSERT_NO_FATAL_FAILURE(open());
    const QString out = world.tree.path(QStringLiteral("probe.out"));
    DropProbeProcess probe(out, QRect(1020, 40, 240, 300), {QFile::encodeName(outside)});
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.mapped());
    drive([&](XTestInput& hand) {
        const QPoint background = onListViewport(40);
        dragTo(hand, QPoint(1140, 190), background, kLeft);
        drop(hand, kLeft);
        // The second attempt aims at a tree folder, since list and tree take drops separately and
        // both have to refuse.
        dragTo(hand, QPoint(1140, 190), onTreeNode(QStringLiteral("inbox")), kLeft);
        drop(hand, kLeft);
    });
    // The probe notes the end of each of its drags.
    ASSERT_TRUE(waitUntil([&] {
        // The report is opened anew on each try, and two noted ends mean both drags are over on
        // the probe's side. The marker then covers this window's side.
        QFile report(out);
        return report.open(QIODevice::ReadOnly) && report.readAll().count("drag ") == 2;
    }));
    awaitInputHandled();
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(exists(QStringLiteral("private.txt")));
    EXPECT_FALSE(exists(QStringLiteral("inbox/private.txt")));
}

// Under a root other programs are offered a copy only, so Qt draws the copy
// cursor everywhere; over this window's folders the pointer still carries
// the badge of what a drop there does.
TEST_F(RealInput, ADragsPointerCarriesTheBadgeOfWhatADropThereDoes)
{
    file(QStringLiteral("badge.txt"));
    ASSERT_NO_FATAL_FAILURE(open());
    const QString out = world.tree.path(QStringLiteral("probe.out"));
    DropProbeProcess probe(out, QRect(1020, 40, 240, 300));
    ASSERT_TRUE(probe.started());
    QTest::qWait(1500); // the probe's window maps
    struct Step {
        // Three separate witnesses of one moment: the cursor on the screen, the effect the drag
        // source says it shows, and the hint text. A mismatch tells which of them fell behind.
        ShownCursor cursor;
        unsigned badge = 0;
        QString hint;
    };
    Step overFolder, withCtrl, overOtherProgram;
    // Runs on the script's thread with the drag still held; the badge and the hint belong to the
    // window's thread and are fetched through ask().
    const auto look = [&](Step& step) {
        step.cursor = shownCursor();
        step.badge = ask([] { return platform::DragSource::shownEffect(); });
        step.hint = ask([] { return platform::Application::instance()->hint(); });
    };
    drive([&](XTestInput& hand) {
        const QPoint folder = onListItem(QStringLiteral("archive"));
        dragTo(hand, onListItem(QStringLiteral("badge.txt")), folder, kLeft, 400ms);
        look(overFolder);
        // Qt weighs the keys again when the pointer moves.
        hand.pressKey(XK_Control_L);
        hand.glideTo(folder + QPoint(2, 0), 2);
        hand.glideTo(folder, 2);
        XTestInput::pause(400ms);
        look(withCtrl);
        // Released before the pointer leaves for the other program, so that the copy shown there
        // cannot be due to the key.
        hand.releaseKey(XK_Control_L);
        hand.glideTo(QPoint(1140, 190), 16);
        XTestInput::pause(600ms);
        look(overOtherProgram);
        hand.tapKey(XK_Escape);
        XTestInput::pause(300ms);
        hand.release(kLeft);
    });
    const qreal ratio = form->ShellList->devicePixelRatioF();
    // Draws the expected badge at the window's own pixel ratio and converts it to one fixed
    // format, because QImage equality compares formats as well as pixels.
    const auto badgeOf = [&](unsigned effect) {
        return platform::dragCursorPixmap(effect, ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    EXPECT_EQ(overFolder.hint, QStringLiteral("Переместить в «archive»"));
    EXPECT_EQ(overFolder.badge, platform::DROPEFFECT_MOVE);
    EXPECT_TRUE(overFolder.cursor.picture == badgeOf(platform::DROPEFFECT_MOVE))
        << "the server shows the move badge over a folder on the same file system";
    EXPECT_EQ(overFolder.cursor.hotSpot, QPoint(overFolder.cursor.picture.width() / 2, overFolder.cursor.picture.height() / 2))
        << "the arrow's tip, in the picture's middle, is where the pointer is";

    EXPECT_EQ(withCtrl.hint, QStringLiteral("Копировать в «archive»"));
    EXPECT_EQ(withCtrl.badge, platform::DROPEFFECT_COPY);
    EXPECT_TRUE(withCtrl.cursor.picture == badgeOf(platform::DROPEFFECT_COPY)) << "Ctrl copies: the copy badge";

    EXPECT_EQ(overOtherProgram.badge, platform::DROPEFFECT_COPY);
    EXPECT_TRUE(overOtherProgram.cursor.picture == badgeOf(platform::DROPEFFECT_COPY))
        << "another program is offered a copy, and the pointer says so";
    // Guards the comparisons above: if both badges looked alike, the picture checks would pass
    // whichever of the two was shown.
    EXPECT_FALSE(badgeOf(platform::DROPEFFECT_MOVE) == badgeOf(platform::DROPEFFECT_COPY));

    QTest::qWait(300);
    EXPECT_TRUE(exists(QStringLiteral("badge.txt"))) << "Escape cancelled the drag";
    EXPECT_FALSE(exists(QStringLiteral("archive/badge.txt")));
}

} // namespace
