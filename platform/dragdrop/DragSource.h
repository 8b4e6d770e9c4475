#pragma once

#include "platform/core/ScopedPresenter.h"
#include "platform/dragdrop/DragTypes.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

class QMimeData;
class QWidget;

namespace platform {

// Starts a drag of files from `source` and waits for its end: the data
// object carries the paths in every format the file managers read (the
// clipboard's), `allowed` the effects the source offers. Returns the
// effect of the drop (DROPEFFECT_NONE when cancelled or refused). Escape
// or a press of another mouse button cancels, releasing the button drops.
// A test installs a presenter with ScopedDragPresenter that plays the user
// and the target.
class DragSource {
public:
    using Presenter = std::function<unsigned(QMimeData& data, unsigned allowed)>;

    static unsigned exec(QWidget* source, const QList<QByteArray>& paths, unsigned allowed, unsigned defaultEffect);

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
