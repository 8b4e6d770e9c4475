#include "platform/dragdrop/DragSource.h"

#include "platform/clipboard/FileMimeData.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

#include <utility>

namespace platform {

DragSource::Presenter& DragSource::presenter()
{
    static Presenter current;
    return current;
}

unsigned DragSource::exec(QWidget* source, const QList<QByteArray>& paths, unsigned allowed, unsigned defaultEffect)
{
    if (paths.isEmpty() || allowed == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    std::unique_ptr<QMimeData> data = filemime::make(paths, false);
    if (const Presenter& present = presenter())
        return present(*data, allowed) & allowed;
    auto* drag = new QDrag(source); // owned by the source widget; Qt also disposes of it after the drag
    drag->setMimeData(data.release());
    const Qt::DropAction result = drag->exec(Qt::DropActions(int(allowed)), Qt::DropAction(int(defaultEffect)));
    return static_cast<unsigned>(result) & allowed;
}

ScopedDragPresenter::ScopedDragPresenter(DragSource::Presenter presenter)
    : m_previous(std::exchange(DragSource::presenter(), std::move(presenter)))
{
}

ScopedDragPresenter::~ScopedDragPresenter()
{
    DragSource::presenter() = std::move(m_previous);
}

} // namespace platform
