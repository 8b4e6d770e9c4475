/*
 * Checks how raw shell change events become typed events with paths, which repeats are dropped,
 * and when handlers run. Many tests push an event straight into ShellNotify under a clock they
 * control, then run the event loop, because OnChange is called from there and not from ShellNotify
 * itself; the fixture's handler collects the results in got. Others change real files or announce
 * paths and wait until the event has come through the registration. The rest look at the
 * registration itself, whose number is 0 while the notifier is disabled and changes when a
 * property really changes.
 */
#include "services/notifier/ZibShellChangeNotifier.h"

#include "platform/changes/ChangeRegistry.h"
#include "platform/changes/ShellChangeEvents.h"
#include "shell/ShellChangeNotify.h"
#include "tests/shell/EngineFixture.h"
#include "tests/support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>

#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace platform;

// One OnChange call. The paths are kept as copies, since the handler receives them by reference
// and the tests read them later.
struct Got {
    TNotificationEvent event;
    QString path1;
    QString path2;
};

// The notifier is the last member and so the first destroyed: its lambdas use tick and got, which
// must outlive it.
class Notifier : public EngineTest {
protected:
    // Also called by a test in mid-run to get a notifier with no memory of earlier events. It
    // replaces the notifier only; got and tick keep their values.
    void SetUp() override
    {
        notifier = std::make_unique<TZibShellChangeNotifier>();
        // Replaces the clock with the tick member, so time windows are tested without sleeping.
        notifier->TickCount = [this] { return tick; };
        notifier->OnChange = [this](TZibShellChangeNotifier* sender, TNotificationEvent e, const QString& p1,
                                    const QString& p2) {
            EXPECT_EQ(sender, notifier.get());
            got.push_back({e, p1, p2});
        };
    }

    // The caller owns the list and must keep it alive while the raw pointer from get() is in use.
    IdListPtr list(const QString& relative) const { return PathToPidl(nullptr, path(relative)); }

    // Delivers one change at tick `at` and lets deferred handlers run.
    void notify(quint32 at, long raw, PCItemIDList a, PCItemIDList b = nullptr)
    {
        // The tick is set before the call, because the notifier judges repeats by this clock.
        tick = at;
        notifier->ShellNotify(raw, a, b);
        QCoreApplication::processEvents();
    }

    // Tests that call ShellNotify directly stay at this one tick, so their events must differ in
    // kind or item or they would count as repeats.
    quint32 tick = 5000;
    std::vector<Got> got;
    std::unique_ptr<TZibShellChangeNotifier> notifier;
};

TEST_F(Notifier, StartsEnabledAndRegisteredForTheWholeNamespace)
{
    EXPECT_TRUE(notifier->Enabled());
    EXPECT_TRUE(notifier->Recursive());
    EXPECT_TRUE(notifier->Directory().isEmpty());
    EXPECT_EQ(notifier->EventFilter(), 0xFFFFFu);
    EXPECT_NE(notifier->RegistrationNumber(), 0u);
    // The registered mask is derived from the filter, so the two are checked against each other.
    EXPECT_EQ(notifier->RegisteredMask(), MaskFromEvents(0xFFFFF));
}

TEST_F(Notifier, RepeatsWithinASecondAreDropped)
{
    const auto a = list(QStringLiteral("home/Documents/report.txt"));
    const auto b = list(QStringLiteral("home/Desktop/note.txt"));
    const auto desktop = CopyPidl(DesktopIDList());
    // The item is a borrowed pointer; the lists above own the data and outlive the table.
    struct Step {
        quint32 at;
        long raw;
        PCItemIDList item;
        bool delivered;
    };
    // Time counts from the last delivered event of the same kind and item. In the wrap case the
    // unsigned difference 0x00000100 - 0xFFFFFF00 is 0x200, or 512 ms, so it is a repeat. In the
    // last case 2100 is only 200 ms after the dropped event but 1100 ms after the delivered one at
    // 1000, so it goes through. Desktop updates and association changes are exempt and arrive even
    // 1 ms apart.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"same file 300 ms apart", {{1000, SHCNE_CREATE, a.get(), true}, {1300, SHCNE_CREATE, a.get(), false}}},
        {"same file 1200 ms apart", {{1000, SHCNE_CREATE, a.get(), true}, {2200, SHCNE_CREATE, a.get(), true}}},
        {"different files at once", {{1000, SHCNE_CREATE, a.get(), true}, {1000, SHCNE_CREATE, b.get(), true}}},
        {"create then delete", {{1000, SHCNE_CREATE, a.get(), true}, {1100, SHCNE_DELETE, a.get(), true}}},
        {"desktop updates", {{1000, SHCNE_UPDATEDIR, desktop.get(), true}, {1001, SHCNE_UPDATEDIR, desktop.get(), true}}},
        {"association changes", {{1000, SHCNE_ASSOCCHANGED, a.get(), true}, {1001, SHCNE_ASSOCCHANGED, a.get(), true}}},
        {"tick counter wraps", {{0xFFFFFF00u, SHCNE_CREATE, a.get(), true}, {0x00000100u, SHCNE_CREATE, a.get(), false}}},
        {"dropped repeat does not restart the window",
         {{1000, SHCNE_CREATE, a.get(), true}, {1900, SHCNE_CREATE, a.get(), false}, {2100, SHCNE_CREATE, a.get(), true}}},
    };
    for (const Case& c : cases) {
        // Without this, the second case's create at 1000 would be dropped as a repeat of the first
        // case's create at 1000.
        SetUp(); // a fresh notifier: nothing remembered
        for (const Step& s : c.steps) {
            // Counting the growth per step shows which step went wrong, not just a wrong total.
            const std::size_t before = got.size();
            notify(s.at, s.raw, s.item);
            EXPECT_EQ(got.size() - before, s.delivered ? 1u : 0u) << c.name << " at " << s.at;
        }
        got.clear();
    }
}

TEST_F(Notifier, PathsKindsAndUnknownEvents)
{
    const auto from = list(QStringLiteral("home/Documents/report.txt"));
    const auto to = list(QStringLiteral("home/Desktop/note.txt"));
    notify(1000, SHCNE_RENAMEITEM, from.get(), to.get());
    // Two event bits at once match no single kind, so the event is reported as unknown, still with
    // its path.
    notify(1000, SHCNE_CREATE | SHCNE_DELETE, from.get());
    // A list is passed here, yet the association change is expected to arrive with both paths
    // empty.
    notify(1000, SHCNE_ASSOCCHANGED, from.get());
    notify(1000, SHCNE_CREATE | SHCNE_INTERRUPT, to.get());
    // An ASSERT, because the lines below index into got.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].event, neFileRename);
    EXPECT_EQ(got[0].path1, path(QStringLiteral("home/Documents/report.txt")));
    EXPECT_EQ(got[0].path2, path(QStringLiteral("home/Desktop/note.txt")));
    EXPECT_EQ(got[1].event, neUnknown);
    EXPECT_EQ(got[1].path1, path(QStringLiteral("home/Documents/report.txt")));
    EXPECT_EQ(got[2].event, neAssociationChange);
    EXPECT_TRUE(got[2].path1.isEmpty() && got[2].path2.isEmpty());
    EXPECT_EQ(got[3].event, neFileCreate); // the interrupt bit is not part of the event
}

TEST_F(Notifier, ImageListChangeCarriesTheIndexOfItsSecondList)
{
    IdListBuilder builder;
    const qint32 index = 42;
    // The index travels as the raw bytes of a list item, not as a path; the notifier reads it back
    // and hands it over as decimal text in path1.
    builder.append(QByteArray(reinterpret_cast<const char*>(&index), sizeof index));
    const IdListPtr image = builder.take();
    notify(1000, SHCNE_UPDATEIMAGE, nullptr, image.get());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event, neImageListChange);
    EXPECT_EQ(got[0].path1, QStringLiteral("42"));
    EXPECT_TRUE(got[0].path2.isEmpty());
}

TEST_F(Notifier, IDListCallbackRunsAtOnceAndOnChangeAfterTheEvent)
{
    std::vector<TNotificationEvent> atOnce;
    notifier->OnChangeIDList = [&](TZibShellChangeNotifier*, TNotificationEvent e, PCItemIDList a, PCItemIDList) {
        EXPECT_NE(a, nullptr);
        atOnce.push_back(e);
    };
    const auto a = list(QStringLiteral("home/Documents/report.txt"));
    // Called directly and not through notify(), which would run the event loop and hide the
    // difference between the two callbacks.
    notifier->ShellNotify(SHCNE_UPDATEITEM, a.get(), nullptr);
    EXPECT_EQ(atOnce, std::vector<TNotificationEvent>{neFileChange});
    EXPECT_TRUE(got.empty()) << "OnChange must wait for the event loop";
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 1u);
}

TEST_F(Notifier, ChangesHandedOverInOneEventArriveAfterItInOrderEachWithItsHandler)
{
    const auto a = list(QStringLiteral("home/Documents/report.txt"));
    const auto b = list(QStringLiteral("home/Documents"));
    const auto c = list(QStringLiteral("home"));
    notifier->ShellNotify(SHCNE_CREATE, a.get(), nullptr);
    notifier->ShellNotify(SHCNE_UPDATEDIR, b.get(), nullptr);
    // A handler set after a change was handed over does not take it.
    std::vector<QString> later;
    // Keeps the fixture's handler so that it can be put back: the replacement refers to the local
    // vector later.
    const auto first = notifier->OnChange;
    notifier->OnChange = [&](TZibShellChangeNotifier*, TNotificationEvent, const QString& p1, const QString&) {
        later.push_back(p1);
    };
    notifier->ShellNotify(SHCNE_MKDIR, c.get(), nullptr);
    EXPECT_TRUE(got.empty());
    QCoreApplication::processEvents();
    // Two, not three: the folder creation went to the handler that was set when it was handed
    // over.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].event, neFileCreate);
    EXPECT_EQ(got[0].path1, path(QStringLiteral("home/Documents/report.txt")));
    EXPECT_EQ(got[1].event, neFolderUpdate);
    EXPECT_EQ(later, std::vector<QString>{path(QStringLiteral("home"))});
    // Once delivered, nothing comes twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(later.size(), 1u);
    // A handler that reads no paths is handed none.
    notifier->SetPathsWanted(false);
    // Not a repeat although the tick hasn't moved: b was seen before only as a folder update, and
    // the earlier create was for another item.
    notifier->ShellNotify(SHCNE_CREATE, b.get(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_TRUE(later[1].isEmpty());
    notifier->OnChange = first;
}

TEST_F(Notifier, AHandlerThatRunsTheEventLoopSeesNoChangeOvertakeAnOlderOne)
{
    const auto a = list(QStringLiteral("home/Documents/report.txt"));
    const auto b = list(QStringLiteral("home/Documents"));
    const auto c = list(QStringLiteral("home"));
    std::vector<TNotificationEvent> order;
    notifier->OnChange = [&](TZibShellChangeNotifier*, TNotificationEvent e, const QString&, const QString&) {
        order.push_back(e);
        // Only the first call nests. The folder creation is queued behind the waiting folder
        // update, so the inner event loop must not deliver it first; later calls see a larger size
        // and just record.
        if (order.size() == 1) { // a message box over the first change, while a third one comes
            notifier->ShellNotify(SHCNE_MKDIR, c.get(), nullptr);
            QCoreApplication::processEvents();
        }
    };
    notifier->ShellNotify(SHCNE_CREATE, a.get(), nullptr);
    notifier->ShellNotify(SHCNE_UPDATEDIR, b.get(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<TNotificationEvent>{neFileCreate, neFolderUpdate, neFolderCreate}));
}

TEST_F(Notifier, PendingOnChangeNeverReachesADestroyedNotifier)
{
    bool called = false;
    notifier->OnChange = [&](TZibShellChangeNotifier*, TNotificationEvent, const QString&, const QString&) {
        called = true;
    };
    const auto a = list(QStringLiteral("home/Documents/report.txt"));
    notifier->ShellNotify(SHCNE_CREATE, a.get(), nullptr);
    // Destroyed between handing the change over and running the loop, so the delivery is still
    // pending at this point.
    notifier.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(Notifier, DisabledNotifierDeliversNothing)
{
    notifier->SetEnabled(false);
    EXPECT_EQ(notifier->RegistrationNumber(), 0u);
    const auto a = list(QStringLiteral("home/Documents/report.txt"));
    // Even an event pushed in directly, past the missing registration, must not reach the handler.
    notify(1000, SHCNE_CREATE, a.get());
    EXPECT_TRUE(got.empty());
    notifier->SetEnabled(true);
    EXPECT_NE(notifier->RegistrationNumber(), 0u);
}

TEST_F(Notifier, PropertySettersRegisterOnlyOnChange)
{
    const unsigned long first = notifier->RegistrationNumber();
    // These three calls set the values the notifier already has, so the registration number must
    // stay the same.
    notifier->SetRecursive(true);
    notifier->SetEventFilter(0xFFFFF);
    notifier->SetDirectory(QString());
    EXPECT_EQ(notifier->RegistrationNumber(), first);

    notifier->SetRecursive(false);
    EXPECT_NE(notifier->RegistrationNumber(), first);
    const unsigned long second = notifier->RegistrationNumber();
    // Asking for unknown events widens the mask to all events, although only one other kind is in
    // the filter.
    notifier->SetEventFilter(EventBit(neFileCreate) | EventBit(neUnknown));
    EXPECT_NE(notifier->RegistrationNumber(), second);
    EXPECT_EQ(notifier->RegisteredMask(), SHCNE_ALLEVENTS);
    // Registrations replace each other, never stack.
    EXPECT_EQ(engine.changeRegistry()->registrationCount(), 1u);
}

TEST_F(Notifier, FollowsTheFileSystemOfItsFolder)
{
    // A frozen clock keeps repeats inside the window however slowly the test runs.
    notifier->TickCount = [] { return 0u; };
    notifier->SetEventFilter(0x3FDFC);
    notifier->SetRecursive(false);
    const auto docs = list(QStringLiteral("home/Documents"));
    notifier->RegisterIDList(docs.get());
    const QByteArray file = QFile::encodeName(path(QStringLiteral("home/Documents/new.txt")));
    ::close(::open(file.constData(), O_CREAT | O_WRONLY, 0644));
    ASSERT_TRUE(waitUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].event, neFileCreate);
    EXPECT_EQ(got[0].path1, QFile::decodeName(file));

    // Creating and closing the file ends with an update; the program's own
    // announcement of that same update right after is a repeat.
    ASSERT_TRUE(waitUntil([&] { return got.back().event == neFileChange; }));
    // Taken once the file's own update has arrived, so what comes later is due to the two
    // announcements below.
    const std::size_t before = got.size();
    SHChangeNotifyPaths(SHCNE_UPDATEITEM, QFile::decodeName(file));
    // A change of another item announced after it is no repeat and takes
    // the same road: once it arrived, the repeat would have arrived before.
    const QString marker = path(QStringLiteral("home/Documents/marker.txt"));
    SHChangeNotifyPaths(SHCNE_UPDATEITEM, marker);
    ASSERT_TRUE(waitUntil([&] { return got.size() > before && got.back().path1 == marker; }, 30000));
    // Only the marker was added; a delivered repeat would make it two.
    EXPECT_EQ(got.size(), before + 1);
    EXPECT_EQ(got.back().event, neFileChange);
}

} // namespace

namespace {

TEST_F(Notifier, FolderThatCannotBeWatchedDisablesUntilTheNextGoodOne)
{
    world.tree.folder(QStringLiteral("vol/gone"));
    // The list is made while the folder exists and used after its removal, so it names a folder
    // that is no longer there.
    const auto gone = list(QStringLiteral("vol/gone"));
    ASSERT_TRUE(QDir(path(QStringLiteral("vol/gone"))).removeRecursively());
    notifier->RegisterIDList(gone.get());
    EXPECT_FALSE(notifier->Enabled());
    EXPECT_EQ(notifier->RegistrationNumber(), 0u);

    // The failed registration had switched the notifier off by itself, so a good folder switches
    // it on again. After SetEnabled(false) below, the same call doesn't.
    notifier->RegisterIDList(list(QStringLiteral("home/Documents")).get());
    EXPECT_TRUE(notifier->Enabled());
    EXPECT_NE(notifier->RegistrationNumber(), 0u);

    // Switched off by its owner, it stays off whatever is registered.
    notifier->SetEnabled(false);
    notifier->RegisterIDList(list(QStringLiteral("home/Documents")).get());
    EXPECT_FALSE(notifier->Enabled());
}

TEST_F(Notifier, BurstIsDeliveredOrFoldedIntoAFolderUpdate)
{
    notifier->TickCount = [] { return 0u; };
    notifier->SetRecursive(false);
    notifier->RegisterIDList(list(QStringLiteral("vol")).get());
    const QByteArray base = QFile::encodeName(path(QStringLiteral("vol/f")));
    constexpr int kFiles = 10000;
    for (int i = 0; i < kFiles; ++i)
        ::close(::open((base + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY, 0644));
    const QString last = path(QStringLiteral("vol/f%1").arg(kFiles - 1));
    // Either outcome ends the wait: a folder update, or the change event of the last file, f9999.
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(got.begin(), got.end(), [&](const Got& g) {
                return g.event == neFolderUpdate || (g.event == neFileChange && g.path1 == last);
            });
        },
        60000));
    // A set, so a path reported twice counts once and can't make up for a missing one.
    std::set<QString> created;
    bool folded = false;
    for (const Got& g : got) {
        if (g.event == neFileCreate)
            created.insert(g.path1);
        folded = folded || g.event == neFolderUpdate;
    }
    // A burst may be folded into a folder update, but without one each of the 10000 creates must
    // have arrived: 9999 and no update is a failure.
    EXPECT_TRUE(folded || created.size() == std::size_t(kFiles)) << created.size() << " creates, no update";
}

} // namespace
