#pragma once

#include "platform/core/ScopedPresenter.h"
#include "platform/dragdrop/DragTypes.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

class QMimeData;
class QObject;
class QWidget;

namespace platform {

// Starts a drag of files from `source` and waits for its end: the data
// object carries the paths in every format the file managers read (the
// clipboard's), `allowed` the effects the source offers. Returns the
// effect of the drop (DROPEFFECT_NONE when cancelled or refused). Escape
// or a press of another mouse button cancels, releasing the button drops.
// A test installs a presenter with ScopedDragPresenter that plays the user
// and the target.
//
// Inside and outside: what other programs are offered (Qt's supported
// actions, which XDND lists and proposes) may be less than `allowed`. With
// an administrator's root, other programs are offered a copy only: a file
// manager's "Move here" would take the visitor's file out of the root.
// The drop targets of this program's own windows still get all of
// `allowed`: Qt gives them only what it offers, so they ask
// effectsAllowed() for the rest, and tell the drag with noteInsideDrop()
// what they did (Qt would report a move as the copy it offered).
class DragSource {
public:
    using Presenter = std::function<unsigned(QMimeData& data, unsigned allowed)>;

    // What one drag offers: `inside` to drops in this program's windows,
    // `outside` to other programs, `defaultEffect` the one Qt proposes
    // to them (one of `outside`, or none).
    struct Offer {
        unsigned inside = DROPEFFECT_NONE;
        unsigned outside = DROPEFFECT_NONE;
        unsigned defaultEffect = DROPEFFECT_NONE;
    };
    // The offer of a drag allowing `allowed`, that would rather
    // `defaultEffect`: everything both inside and out without a root
    // (`confined` false); with one, outside only a copy.
    static Offer offerFor(unsigned allowed, unsigned defaultEffect, bool confined);

    static unsigned exec(QWidget* source, const QList<QByteArray>& paths, unsigned allowed, unsigned defaultEffect,
                         bool confined = false);

    // The offer of the last drag started (by Qt or a presenter), for tests.
    static Offer lastOffer();

    // For a drop target of this program: the effects an event of a drag
    // allows. `possible` is what Qt says (the event's possible actions),
    // `eventSource` the event's source(), set when the drag is this
    // program's. For its own running drag, what the drag allows inside.
    static unsigned effectsAllowed(unsigned possible, const QObject* eventSource);
    // A drop target of this program tells the running drag of this program
    // (`eventSource` set) what a drop did; exec then returns it.
    static void noteInsideDrop(unsigned effect, const QObject* eventSource);

    // The cursor of this program's running drag. Qt draws the cursor of the
    // action it believes in, one of those other programs are offered — under
    // a root always the copy — so over this program's own drop targets the
    // drag's copy cursor is drawn with the badge of what a drop there really
    // does: a target (`eventSource` set) calls showInsideEffect with its
    // effect on every move, and showOutsideEffect when the drag leaves it,
    // which gives the copy cursor its own badge back for other programs.
    // Nothing changes for a drag that offers everything outside too: Qt's
    // own cursors tell the truth there.
    static void showInsideEffect(unsigned effect, const QObject* eventSource);
    static void showOutsideEffect();
    // The badge the running drag's cursor carries (DROPEFFECT_NONE when it
    // draws Qt's own cursors or no drag runs), for tests.
    static unsigned shownEffect();

    // Whether a drag of this program runs now (a drop then happens inside it).
    static bool isRunning();
    // Runs `task` once the running drag has ended (at once when none runs).
    static void whenDone(std::function<void()> task);

private:
    template <class Host>
    friend class ScopedPresenter;
    static Presenter& presenter();
    static std::vector<std::function<void()>>* s_afterDrag; // while a drag runs
};

// Routes drags to `presenter` for its lifetime, then restores the previous one.
using ScopedDragPresenter = ScopedPresenter<DragSource>;

} // namespace platform
