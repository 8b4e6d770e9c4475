/*
 * Gives verb tests a namespace built from a test tree, plus an environment whose callbacks write
 * to the fixture's own containers instead of reaching the desktop. The constructor creates the
 * namespace from the tree's places and sets the callbacks. A test then looks up a folder, asks for
 * the menu of some named items in it, runs a command, and checks the recorded changes, the opened
 * paths or the tree itself. The callbacks capture the fixture, so the environment must not be used
 * after the fixture is gone.
 */
#pragma once

#include "platform/clipboard/FileMimeData.h"
#include "tests/support/AnsweredMessages.h"
#include "platform/core/MessageBox.h"
#include "platform/namespace/ShellNamespace.h"
#include "platform/verbs/ContextMenu.h"
#include "tests/platform/namespace/NamespaceTree.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

// A namespace world with verbs whose outside effects are recorded: the
// changes they announce, what they open, the messages they show (answered
// by `answerYes`).
class VerbsTest : public ::testing::Test, protected AnsweredMessages {
protected:
    using Change = std::tuple<long, QByteArray, QByteArray>;

    VerbsTest()
    {
        ns = platform::ShellNamespace::create(world.places());
        environment.changes = [this](long event, const QByteArray& a, const QByteArray& b) {
            changes.emplace_back(event, a, b);
        };
        // The trash lies inside the test tree, so a test can look for trashed items with the same
        // relative paths that exists() takes.
        environment.homeTrash = world.bytes(QStringLiteral("home/.local/share/Trash"));
        environment.progressDelayMs = 60000; // no progress window in tests
        // An empty `openMessage` makes opening succeed. A test that sets it beforehand makes
        // opening fail with that text, and the path is recorded either way.
        environment.open = [this](const QByteArray& path, QString& message) {
            opened.append(path);
            message = openMessage;
            return openMessage.isEmpty();
        };
        environment.properties = [this](QWidget*, const QList<platform::VerbObject>& objects) {
            propertiesShown.append(objects);
        };
    }

    // Gives null when the path cannot be parsed. The result of bind() is not looked at, so callers
    // test the pointer.
    std::shared_ptr<platform::ShellFolder> folderAt(const QString& relative)
    {
        platform::IdListPtr absolute;
        std::shared_ptr<platform::ShellFolder> folder;
        if (platform::SUCCEEDED(ns->parsePath(world.bytes(relative), absolute)))
            ns->bind(absolute.get(), folder);
        return folder;
    }
    // Parses from the desktop folder, so it takes parsing names that are not paths in the tree.
    std::shared_ptr<platform::ShellFolder> virtualFolder(const QString& parsingName)
    {
        platform::IdListPtr absolute;
        std::shared_ptr<platform::ShellFolder> folder;
        if (platform::SUCCEEDED(ns->desktop()->parseDisplayName(parsingName, absolute)))
            ns->bind(absolute.get(), folder);
        return folder;
    }
    // Every item of `folder` (hidden ones too).
    std::vector<platform::IdListPtr> allItems(const platform::ShellFolder& folder)
    {
        std::vector<platform::IdListPtr> items;
        std::unique_ptr<platform::IdEnumerator> e;
        folder.enumObjects(platform::SHCONTF_FOLDERS | platform::SHCONTF_NONFOLDERS | platform::SHCONTF_INCLUDEHIDDEN, e);
        platform::IdListPtr item;
        // The item is moved out on each turn and next() fills it again. The loop ends at the first
        // result other than S_OK, so an error ends it like the end of the items does.
        while (e && e->next(item) == platform::S_OK)
            items.push_back(std::move(item));
        return items;
    }

    // The context menu of `names` in `folder`; null when it cannot be made.
    std::unique_ptr<platform::ContextMenu> menuFor(const std::shared_ptr<platform::ShellFolder>& folder,
                                                   const QStringList& names)
    {
        // `items` holds bare pointers into the id lists that `owned` keeps alive until the menu
        // has been created. Each pointer is taken before its owner is moved, because the
        // moved-from owner no longer has it.
        std::vector<platform::IdListPtr> owned;
        std::vector<const platform::IdList*> items;
        for (const QString& name : names) {
            platform::IdListPtr item;
            if (!folder || platform::FAILED(folder->parseDisplayName(name, item)))
                return nullptr;
            items.push_back(item.get());
            owned.push_back(std::move(item));
        }
        std::unique_ptr<platform::ContextMenu> menu;
        platform::ContextMenu::create(folder, items, environment, menu);
        return menu;
    }
    std::unique_ptr<platform::ContextMenu> menuFor(const QString& folder, const QStringList& names)
    {
        return menuFor(folderAt(folder), names);
    }

    QStringList verbsOf(const platform::ContextMenu& menu)
    {
        QStringList verbs;
        for (const auto& command : menu.commands())
            verbs << command.verb;
        return verbs;
    }
    // QFileInfo::exists() follows links, so a link whose target is gone needs the second test to
    // count as present.
    bool exists(const QString& relative) const { return QFileInfo::exists(world.tree.path(relative)) || QFileInfo(world.tree.path(relative)).isSymLink(); }
    // `event` may combine several bits, and a change with one of them is enough. Either path of
    // the change may match, so a change with two paths is found by both.
    bool announced(long event, const QString& relative) const
    {
        for (const auto& [e, a, b] : changes) {
            if ((e & event) && (a == world.bytes(relative) || b == world.bytes(relative)))
                return true;
        }
        return false;
    }

    NamespaceTree world;
    std::shared_ptr<platform::ShellNamespace> ns;
    platform::VerbEnvironment environment;
    std::vector<Change> changes;
    QList<QByteArray> opened;
    QString openMessage;
    QList<QList<platform::VerbObject>> propertiesShown;

};
