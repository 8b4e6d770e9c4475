#pragma once

#include "platform/core/MessageBox.h"
#include "platform/core/ViewMessage.h"
#include "shell/ShellGlobals.h"
#include "tests/support/EventLoopWait.h"
#include "tests/shell/EngineFixture.h"
#include "views/link/ShellViewMessages.h"
#include "views/link/ZibShellLink.h"
#include "views/tree/ZibShellTree.h"

#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

// Stands in for the list pane on the link: remembers the folders and items
// it is told to show, goes up through the link, and shows its parent-folder
// item (" .. ") only while the link's CanGoUp says so.
class ListStandIn : public QWidget {
public:
    explicit ListStandIn(TZibShellLink& link)
        : m_link(link)
    {
        m_link.AddView(this);
    }
    ~ListStandIn() override { m_link.RemoveView(this); }

    // The folders shown, as paths ("<desktop>" and "<virtual>" for places without one).
    QStringList folders;
    QStringList items; // "folder path|item path" for SELECTITEM
    int goUpAnswers = 0;
    int refreshes = 0;  // REFRESH messages
    int selectAlls = 0; // SELECTALL messages

    QString current() const { return folders.isEmpty() ? QString() : folders.back(); }
    bool showsParentItem() const { return m_link.CanGoUp; }
    void goUp() { m_link.GoUp(this); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != platform::ViewMessageEvent::eventType())
            return QWidget::event(event);
        auto* message = static_cast<platform::ViewMessageEvent*>(event);
        if (message->message() == WM_SHELLVIEW_SETFOLDER) {
            folders << describe(reinterpret_cast<PCItemIDList>(message->wParam()));
        } else if (message->message() == WM_SHELLVIEW_SELECTITEM) {
            const auto* folder = reinterpret_cast<PCItemIDList>(message->wParam());
            const auto* item = reinterpret_cast<PCItemIDList>(message->lParam());
            const IdListPtr absolute = ConcatPidls(folder, item);
            items << describe(folder) + u'|' + describe(absolute.get());
        } else if (message->message() == WM_SHELLVIEW_REFRESH) {
            ++refreshes;
        } else if (message->message() == WM_SHELLVIEW_SELECTALL) {
            ++selectAlls;
        } else if (message->message() == WM_SHELLVIEW_GOUP) {
            ++goUpAnswers; // the list would go up by itself
            message->setResult(1);
        }
        return true;
    }

private:
    static QString describe(PCItemIDList list)
    {
        if (!list)
            return QStringLiteral("<null>");
        if (GetPidlItemCount(list) == 0)
            return QStringLiteral("<desktop>");
        const QString path = PidlToPath(list);
        return path.isEmpty() ? QStringLiteral("<virtual>") : path;
    }

    TZibShellLink& m_link;
};

// A tree and a list stand-in on one link, over the temporary world.
class TreeTest : public EngineTest {
protected:
    void SetUp() override
    {
        // A message box a test does not expect must neither block nor pass unseen.
        messages = std::make_unique<platform::ScopedMessagePresenter>([this](const platform::MessageBox::Request& r) {
            unexpectedMessages << r.text;
            return platform::MessageBox::Button::Ok;
        });
        tree = std::make_unique<TZibShellTree>();
        list = std::make_unique<ListStandIn>(link);
        tree->SetShellLink(&link);
    }
    void TearDown() override
    {
        tree.reset();
        list.reset();
        messages.reset();
        EXPECT_TRUE(unexpectedMessages.isEmpty()) << unexpectedMessages.join(u'\n').toStdString();
    }

    // A tree rooted at `relative` inside the world, loaded.
    void rootAt(const QString& relative, TZibShellShowOptions options = 0)
    {
        if (options)
            tree->SetShowOptions(options);
        tree->Loaded();
        tree->SetRootedAtFileSystemFolder(path(relative));
        // The new root reaches the list through the selection timer.
        const QString root = tree->GetNodePath(tree->firstNode());
        waitUntil([&] { return list->current() == root; });
    }
    // rootAt, then the tree shown on screen, so nodes have places to click.
    void showRootAt(const QString& relative, TZibShellShowOptions options = 0)
    {
        rootAt(relative, options);
        tree->resize(400, 300);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }

    static QStringList texts(const platform::TreeNode* node)
    {
        QStringList out;
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text();
        return out;
    }

    // The child of `node` with `text`, or nullptr.
    static platform::TreeNode* child(const platform::TreeNode* node, const QString& text)
    {
        for (int i = 0; node && i < node->childCount(); ++i) {
            if (node->child(i)->text() == text)
                return node->child(i);
        }
        return nullptr;
    }

    QString selectedText() const { return tree->selected() ? tree->selected()->text() : QStringLiteral("<none>"); }

    std::unique_ptr<platform::ScopedMessagePresenter> messages;
    QStringList unexpectedMessages;
    TZibShellLink link;
    std::unique_ptr<TZibShellTree> tree;
    std::unique_ptr<ListStandIn> list;
};
