#pragma once

#include "platform/widgets/ItemViews.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <vector>

class QAbstractItemModel;
class QItemSelectionModel;
class QKeyEvent;
class QMouseEvent;

namespace platform {

class ImageList;

// What the list and tree controls share: they own item views but present
// themselves as one control. Key presses, mouse presses, context-menu
// requests, drag starts and drop events of their views reach the control
// first, with positions in the control's own coordinates.
//
// A context menu asked for with the right button opens when the button is
// released, not when it is pressed (as X11 would have it), so that a press
// and a move can still start a right-button drag; a drag that starts
// drops the menu.
//
// The context-menu keys (Menu, Shift+F10) that keyDown leaves alone ask
// for the menu at the current item, once per press: the window system's
// own keyboard context-menu event, which some Qt versions send beside the
// key press, is dropped.
class ItemControl : public QWidget, protected ViewHost {
    Q_OBJECT
public:
    // Drag-and-drop events over the views reach this control's own
    // dragEnterEvent / dragMoveEvent / dragLeaveEvent / dropEvent.
    void setDropTarget(bool on);
    bool isDropTarget() const { return m_dropTarget; }

    // The name a screen reader gives each of the control's views (the view
    // with the focus is the object it announces).
    void setPaneName(const QString& name);

    // The view that shows the items now, and its viewport.
    virtual QAbstractItemView* activeView() const = 0;
    QWidget* viewport() const;

signals:
    // A context menu was asked for at `pos` (control coordinates) with the
    // mouse, or from the keyboard (then `pos` is where the view suggests).
    void contextMenuRequested(QPoint pos, bool fromKeyboard);
    // The user started dragging selected items with this button.
    void dragStartRequested(Qt::MouseButton button);

protected:
    explicit ItemControl(QWidget* parent);

    // Shows `model` in `view` with the control's one selection model (the
    // view's own goes) and hands the view's events to the control.
    void attachView(QAbstractItemView* view, QAbstractItemModel* model, QItemSelectionModel* selection);
    // Points `slot` at `images` (not owned), calling `changed` whenever
    // they change; the images it pointed at before are no longer followed.
    void followImages(QPointer<ImageList>& slot, ImageList* images, const std::function<void()>& changed);

    // Before the view handles a key; true consumes the key (none by default).
    virtual bool keyDown(QKeyEvent&) { return false; }
    // Before the view handles a mouse press or double click (the event's
    // position is in control coordinates); true consumes it.
    virtual bool mouseDown(QMouseEvent&) { return false; }
    virtual void contextMenu(QPoint pos, bool fromKeyboard);
    virtual void beginDrag(Qt::MouseButton button);
    // Hooks for the subclasses, after keyDown / mouseDown did not consume.
    virtual bool viewKeyPressed(QKeyEvent&) { return false; }
    virtual bool viewMousePressed(QMouseEvent&) { return false; }
    // Where a menu asked for from the keyboard shows: the current item, else
    // the middle of the view (control coordinates).
    QPoint keyboardMenuPoint() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void viewStartsDrag(Qt::MouseButton button) override
    {
        m_menuOnRelease = false;
        beginDrag(button);
    }

private:
    bool contextMenuKey(QKeyEvent& event);
    bool mouseContextMenu(QWidget* viewport, QEvent* event);
    bool forwardDragEvent(QWidget* from, QEvent* event);

    std::vector<QAbstractItemView*> m_views; // children of this control
    bool m_dropTarget = false;
    bool m_menuOnRelease = false; // a right press asked for a menu; it opens on release
};

} // namespace platform
