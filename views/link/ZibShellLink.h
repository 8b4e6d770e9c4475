#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "views/link/ZibSelectionList.h"

namespace model {
class FolderListingCache;
}

namespace platform {
struct IdList;
}

// Connects one folder tree and any number of item lists without their
// knowing each other: a view calls the link, and the link sends one of the
// views' own messages (ShellViewMessages.h) synchronously to every other
// registered view. While a folder or item change is broadcast the link is
// disabled, so a view that follows it by changing its own folder is not
// heard and the change never bounces back.
class TZibShellLink : public QObject {
    Q_OBJECT
public:
    explicit TZibShellLink(QObject* owner = nullptr);
    ~TZibShellLink() override;

    bool Enabled = true;
    // Called after every ChangeFolder and ChangeItem broadcast.
    std::function<void(TZibShellLink* sender)> OnChange;
    // Whether the tree's selected node lies below its top-level node;
    // the list shows its parent-folder item only while it does.
    bool CanGoUp = true;

    TZibSelectionList* SelectionList() const { return FSelectionList; }
    // The listings of the folders the link's views show, shared by them:
    // a folder both panes show is read once and changed once (made on
    // first use, following the current engine's change registry).
    model::FolderListingCache& Listings();

    QString Version() const { return QStringLiteral("TZibShellLink V3.11"); }
    void SetVersion(const QString&) {}

    void AddView(QWidget* view);
    void RemoveView(QWidget* view);
    std::size_t ViewCount() const { return FViews.size(); }

    void ChangeFolder(QWidget* sender, const platform::IdList* idList);
    void SelectAllItems(QWidget* sender);
    void RefreshViews(QWidget* sender);
    void ViewsChanged(QWidget* sender); // nullptr: every view
    void GoUp(QWidget* sender);
    void ChangeItem(QWidget* sender, const platform::IdList* folderIdList, const platform::IdList* itemIdList);

private:
    void Broadcast(QWidget* sender, unsigned message, quintptr wParam = 0, quintptr lParam = 0);

    // Registered views in registration order; a destroyed view reads as null
    // and answers nothing, as a dead window would.
    std::vector<QPointer<QWidget>> FViews;
    TZibSelectionList* FSelectionList;
    std::unique_ptr<model::FolderListingCache> FListings;
};
