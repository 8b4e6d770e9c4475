#include "platform/dragdrop/DragSource.h"

#include "platform/clipboard/FileMimeData.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace platform {

namespace {

// While a drag runs: a press of another mouse button cancels it, as
// Escape does (Qt would carry on and drop when that button is released).
class CancelOnOtherButton : public QObject {
public:
    CancelOnOtherButton()
        : m_dragButtons(QGuiApplication::mouseButtons())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CancelOnOtherButton() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        if (static_cast<QMouseEvent*>(event)->button() & m_dragButtons)
            return false;
        QDrag::cancel();
        return true;
    }

private:
    const Qt::MouseButtons m_dragButtons;
};

} // namespace

std::vector<std::function<void()>>* DragSource::s_afterDrag = nullptr;

bool DragSource::isRunning()
{
    return s_afterDrag != nullptr;
}

void DragSource::whenDone(std::function<void()> task)
{
    if (s_afterDrag)
        s_afterDrag->push_back(std::move(task));
    else
        task();
}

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
    std::vector<std::function<void()>> afterDrag;
    Qt::DropAction result = Qt::IgnoreAction;
    {
        struct RunningDrag {
            explicit RunningDrag(std::vector<std::function<void()>>& tasks) { s_afterDrag = &tasks; }
            ~RunningDrag() { s_afterDrag = nullptr; }
        } running(afterDrag);
        const CancelOnOtherButton cancelOnOtherButton;
        result = drag->exec(Qt::DropActions(int(allowed)), Qt::DropAction(int(defaultEffect)));
    }
    for (const std::function<void()>& task : afterDrag)
        task();
    return static_cast<unsigned>(result) & allowed;
}

} // namespace platform
