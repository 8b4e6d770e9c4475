#pragma once

#include "shell/ShellGlobals.h"
#include "views/common/ShellViewTypes.h"
#include "views/link/ZibShellLink.h"

#include <QPointer>

class QWidget;
class TShellScout;

namespace platform {
class ViewMessageEvent;
}

// What the list and the tree share as panes of one link: their place in
// the link (joined and left once, here) and the switch over the link's
// messages. A pane derives from its control and from this, and answers
// each message with its own population.
class TZibShellPane {
public:
    TZibShellPane(const TZibShellPane&) = delete;
    TZibShellPane& operator=(const TZibShellPane&) = delete;

    TZibShellLink* ShellLink() const { return FShellLink; }
    // Leaves the link it was in and joins Value (nullptr: none).
    void SetShellLink(TZibShellLink* Value);

    // The engine's name filter ("*", "*.txt"); a new one is shown at once.
    QString Filter() const { return GetFilter(); }
    QString GetFilter() const;
    void SetFilter(const QString& Value);

    // Told of every file operation the pane carried out or saw dropped.
    TOnOperation OnOperation;

protected:
    explicit TZibShellPane(QWidget& Pane) : FPane(Pane) { }
    virtual ~TZibShellPane() = default;
    // The pane's engine: its folder is what the pane shows.
    virtual TShellScout& PaneEngine() const = 0;
    // Tells OnOperation of an operation (when Files holds entries).
    void ReportOperation(TZibShellOperations Operations, const QStringList& Files, const QString& Destination);
    // Leaves the link; a pane calls it first thing in its destructor, so
    // that nothing it does while going reaches the link.
    void LeaveShellLink();

    // The link's messages: SETFOLDER (another pane chose Folder), SELECTALL,
    // REFRESH (read everything again), CHANGED (another pane changed files),
    // GOUP (its answer is always "handled").
    virtual void LinkSetFolder(PCItemIDList Folder) = 0;
    virtual void LinkSelectAll() { }
    virtual void LinkRefresh() = 0;
    virtual void LinkViewsChanged() = 0;
    virtual void LinkGoUp() = 0;
    // Runs the message's answer; false for a message that is not the link's.
    bool DispatchViewMessage(platform::ViewMessageEvent& Message);

    QPointer<TZibShellLink> FShellLink;

private:
    QWidget& FPane;
};
