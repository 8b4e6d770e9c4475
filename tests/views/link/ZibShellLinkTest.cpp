/*
 * Checks how a link passes messages between the views registered with it. Each recording view
 * writes what it receives into one shared journal, so a test can read off who was told, in which
 * order and with which parameters. A view can also answer a go-up request or call back into the
 * link while it handles a message, which is how the tests reach nested calls.
 */
#include "views/link/ShellViewMessages.h"
#include "views/link/ZibShellLink.h"

#include "platform/core/ViewMessage.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Received {
    QString view;
    unsigned message;
    quintptr wParam;
    quintptr lParam;
};

// A view that records the messages it receives, in one journal shared by all views.
class RecordingView : public QWidget {
public:
    // The journal is held by reference and must outlive the view.
    RecordingView(QString name, std::vector<Received>& journal)
        : m_name(std::move(name))
        , m_journal(journal)
    {
    }

    qintptr goUpAnswer = 0;
    // Runs inside the delivery, after the message is in the journal, so whatever it sends through
    // the link is recorded later than the message that caused it.
    std::function<void(unsigned)> onMessage;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != platform::ViewMessageEvent::eventType())
            return QWidget::event(e);
        // The cast relies on the type check above; other events go to QWidget as usual.
        auto* m = static_cast<platform::ViewMessageEvent*>(e);
        m_journal.push_back({m_name, m->message(), m->wParam(), m->lParam()});
        // A result other than 0 means that the view went up; the default of 0 is a refusal.
        if (m->message() == WM_SHELLVIEW_GOUP)
            m->setResult(goUpAnswer);
        if (onMessage)
            onMessage(m->message());
        return true;
    }

private:
    QString m_name;
    std::vector<Received>& m_journal;
};

// Made-up addresses: the tests compare them as numbers only, and reading through one would crash.
const auto* kFolder = reinterpret_cast<const platform::IdList*>(quintptr(0x1000));
const auto* kItem = reinterpret_cast<const platform::IdList*>(quintptr(0x2000));

class Link : public ::testing::Test {
protected:
    // Declared before the views, which refer to it; members are destroyed in reverse order, so the
    // journal goes last.
    std::vector<Received> journal;
    TZibShellLink link;
    RecordingView tree{QStringLiteral("tree"), journal};
    RecordingView list{QStringLiteral("list"), journal};
    RecordingView list2{QStringLiteral("list2"), journal};

    // Names come in the order of delivery, once for each message received, so a view served twice
    // shows up twice.
    std::vector<QString> receivers(unsigned message) const
    {
        std::vector<QString> names;
        for (const auto& r : journal)
            if (r.message == message)
                names.push_back(r.view);
        return names;
    }
};

TEST_F(Link, StartsEnabledWithSelectionListAndCanGoUp)
{
    EXPECT_TRUE(link.Enabled);
    EXPECT_TRUE(link.CanGoUp);
    ASSERT_NE(link.SelectionList(), nullptr);
    EXPECT_EQ(link.SelectionList()->parent(), &link);
    EXPECT_EQ(link.Version(), QStringLiteral("TZibShellLink V3.11"));
    // Setting the version must leave it as it was.
    link.SetVersion(QStringLiteral("other"));
    EXPECT_EQ(link.Version(), QStringLiteral("TZibShellLink V3.11"));
}

TEST_F(Link, BroadcastsReachEveryOtherViewInRegistrationOrder)
{
    // The list is added before the tree, unlike the order of the members, so the expected order
    // can only come from registration.
    link.AddView(&list);
    link.AddView(&tree);
    link.AddView(&list2);
    link.AddView(&tree); // twice: one entry
    EXPECT_EQ(link.ViewCount(), 3u);

    // The sender is left out of its own broadcast; with a null sender there is nobody to leave out
    // and all three views are told.
    struct Case {
        std::function<void()> call;
        unsigned message;
        std::vector<QString> expected;
    } cases[] = {
        {[&] { link.ChangeFolder(&tree, kFolder); }, WM_SHELLVIEW_SETFOLDER, {"list", "list2"}},
        {[&] { link.SelectAllItems(&tree); }, WM_SHELLVIEW_SELECTALL, {"list", "list2"}},
        {[&] { link.RefreshViews(&list); }, WM_SHELLVIEW_REFRESH, {"tree", "list2"}},
        {[&] { link.ViewsChanged(&list2); }, WM_SHELLVIEW_CHANGED, {"list", "tree"}},
        {[&] { link.ViewsChanged(nullptr); }, WM_SHELLVIEW_CHANGED, {"list", "tree", "list2"}},
        {[&] { link.ChangeItem(&list, kFolder, kItem); }, WM_SHELLVIEW_SELECTITEM, {"tree", "list2"}},
    };
    for (const Case& c : cases) {
        journal.clear();
        c.call();
        EXPECT_EQ(receivers(c.message), c.expected) << std::hex << c.message;
        // The size of the whole journal also catches messages of another kind, which the filtered
        // names would not show.
        EXPECT_EQ(journal.size(), c.expected.size()) << std::hex << c.message;
    }
}

TEST_F(Link, MessagesCarryTheIdentifierLists)
{
    link.AddView(&tree);
    link.AddView(&list);
    link.ChangeFolder(&tree, kFolder);
    link.ChangeItem(&tree, kFolder, kItem);
    ASSERT_EQ(journal.size(), 2u);
    // With one receiver there is one message per call. A folder change carries the folder in
    // wParam and 0 in lParam; an item change adds the item in lParam.
    EXPECT_EQ(journal[0].wParam, quintptr(0x1000));
    EXPECT_EQ(journal[0].lParam, 0u);
    EXPECT_EQ(journal[1].wParam, quintptr(0x1000));
    EXPECT_EQ(journal[1].lParam, quintptr(0x2000));
}

TEST_F(Link, UnregisteredSenderReachesEveryView)
{
    link.AddView(&tree);
    link.AddView(&list);
    // This view was not added, so no registered view is the sender and none is skipped.
    link.RefreshViews(&list2);
    EXPECT_EQ(receivers(WM_SHELLVIEW_REFRESH), (std::vector<QString>{"tree", "list"}));
}

TEST_F(Link, FolderChangeDoesNotBounceBack)
{
    link.AddView(&tree);
    link.AddView(&list);
    int onChange = 0;
    link.OnChange = [&](TZibShellLink* sender) {
        EXPECT_EQ(sender, &link);
        EXPECT_TRUE(link.Enabled);
        ++onChange;
    };
    // The tree follows the new folder and reports its selection again.
    tree.onMessage = [&](unsigned m) {
        if (m == WM_SHELLVIEW_SETFOLDER) {
            // The link is disabled while it delivers a folder change, so the tree's own report
            // from inside the handler is dropped. Otherwise the list would be told of the change
            // it has just made.
            EXPECT_FALSE(link.Enabled);
            link.ChangeFolder(&tree, kFolder);
        }
    };
    link.ChangeFolder(&list, kFolder);
    EXPECT_EQ(receivers(WM_SHELLVIEW_SETFOLDER), (std::vector<QString>{"tree"}));
    // One change, one notification: the nested call adds none, and the link is enabled again
    // before OnChange runs.
    EXPECT_EQ(onChange, 1);
    EXPECT_TRUE(link.Enabled);
}

TEST_F(Link, OnChangeOnlyAfterFolderAndItemChanges)
{
    link.AddView(&tree);
    int onChange = 0;
    link.OnChange = [&](TZibShellLink*) { ++onChange; };
    // The sender is not registered, so the tree receives each of these messages and OnChange stays
    // silent although they were delivered.
    link.SelectAllItems(&list);
    link.RefreshViews(&list);
    link.ViewsChanged(nullptr);
    link.GoUp(&list);
    EXPECT_EQ(onChange, 0);
    link.ChangeFolder(&list, kFolder);
    link.ChangeItem(&list, kFolder, kItem);
    EXPECT_EQ(onChange, 2);
}

TEST_F(Link, DisabledLinkDoesNothingAtAll)
{
    link.AddView(&tree);
    link.AddView(&list);
    int onChange = 0;
    link.OnChange = [&](TZibShellLink*) { ++onChange; };
    link.Enabled = false;
    link.ChangeFolder(&tree, kFolder);
    link.ChangeItem(&tree, kFolder, kItem);
    link.SelectAllItems(&tree);
    link.RefreshViews(&tree);
    link.ViewsChanged(nullptr);
    link.GoUp(&list); // not even the sender itself goes up
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(onChange, 0);
}

TEST_F(Link, GoUpIsOfferedToOthersAndTheFirstYesWins)
{
    link.AddView(&list);
    link.AddView(&tree);
    link.AddView(&list2);
    tree.goUpAnswer = 1;
    list2.goUpAnswer = 1;
    // The sender is passed over at first. The tree accepts, so list2 is not asked even though it
    // would accept too, and the request does not return to the list.
    link.GoUp(&list);
    EXPECT_EQ(receivers(WM_SHELLVIEW_GOUP), (std::vector<QString>{"tree"}));
}

TEST_F(Link, GoUpComesBackToTheSenderWhenNobodyAnswers)
{
    link.AddView(&tree);
    link.AddView(&list);
    // The tree refuses with 0, and only then is the sender asked, as the last one.
    link.GoUp(&list);
    EXPECT_EQ(receivers(WM_SHELLVIEW_GOUP), (std::vector<QString>{"tree", "list"}));

    journal.clear();
    // The same holds with no other view to ask: the request goes straight to the sender.
    TZibShellLink alone;
    alone.AddView(&list);
    alone.GoUp(&list);
    EXPECT_EQ(receivers(WM_SHELLVIEW_GOUP), (std::vector<QString>{"list"}));
    EXPECT_TRUE(alone.CanGoUp);
}

TEST_F(Link, DestroyedViewAnswersNothingAndCountsAsRefusal)
{
    auto gone = std::make_unique<RecordingView>(QStringLiteral("gone"), journal);
    gone->goUpAnswer = 1;
    link.AddView(gone.get());
    link.AddView(&list);
    // The view is destroyed while still registered. It would have accepted the request, so the
    // list being asked shows that the link passes over the lost view and goes on.
    gone.reset();
    link.RefreshViews(nullptr);
    EXPECT_EQ(receivers(WM_SHELLVIEW_REFRESH), (std::vector<QString>{"list"}));
    journal.clear();
    link.GoUp(&list);
    EXPECT_EQ(receivers(WM_SHELLVIEW_GOUP), (std::vector<QString>{"list"}));
}

TEST_F(Link, RemovedViewIsNoLongerServed)
{
    link.AddView(&tree);
    link.AddView(&list);
    link.RemoveView(&tree);
    link.RemoveView(&list2); // not registered: nothing happens
    link.RefreshViews(nullptr);
    EXPECT_EQ(receivers(WM_SHELLVIEW_REFRESH), (std::vector<QString>{"list"}));
}

TEST_F(Link, ViewMayAnswerGoUpByChangingFolderWhichIsBroadcast)
{
    link.AddView(&tree);
    link.AddView(&list);
    // No tree answer: the list goes up itself and announces its new folder.
    list.onMessage = [&](unsigned m) {
        if (m == WM_SHELLVIEW_GOUP)
            link.ChangeFolder(&list, kFolder);
    };
    // The link has to stay enabled while it asks a view to go up, unlike during a folder change;
    // otherwise the folder the list announces from its handler would not reach the tree.
    link.GoUp(&list);
    EXPECT_EQ(receivers(WM_SHELLVIEW_SETFOLDER), (std::vector<QString>{"tree"}));
}

} // namespace
