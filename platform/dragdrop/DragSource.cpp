#include "platform/dragdrop/DragSource.h"

#include "platform/clipboard/FileMimeData.h"
#include "platform/dragdrop/DragCursor.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <map>
#include <optional>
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

// What the running drag of this program allows inside, what a drop inside
// reported, and the badges its cursor is drawn with when other programs
// are offered less than the inside (none otherwise).
struct RunningOffer {
    DragSource::Offer offer;
    std::optional<unsigned> insideDrop;
    QDrag* drag = nullptr;
    std::map<unsigned, QPixmap> badges; // by effect
    unsigned shown = DROPEFFECT_NONE;

    // The drag's copy cursor with the badge of `effect`.
    void show(unsigned effect)
    {
        const auto badge = badges.find(effect);
        if (!drag || badge == badges.end() || effect == shown)
            return;
        shown = effect;
        // Qt compares the pixmap's cache key on the next move of the
        // pointer and changes the cursor then.
        drag->setDragCursor(badge->second, Qt::CopyAction);
    }
};
RunningOffer* s_running = nullptr;
DragSource::Offer s_lastOffer;

} // namespace

std::vector<std::function<void()>>* DragSource::s_afterDrag = nullptr;

DragSource::Offer DragSource::offerFor(unsigned allowed, unsigned defaultEffect, bool confined)
{
    constexpr unsigned kEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    Offer offer;
    offer.inside = allowed & kEffects;
    offer.outside = confined ? offer.inside & DROPEFFECT_COPY : offer.inside;
    // Qt proposes the default to other programs: one that is offered there.
    if (defaultEffect & offer.outside)
        offer.defaultEffect = defaultEffect & offer.outside;
    else if (offer.outside & DROPEFFECT_COPY)
        offer.defaultEffect = DROPEFFECT_COPY;
    else if (offer.outside & DROPEFFECT_MOVE)
        offer.defaultEffect = DROPEFFECT_MOVE;
    else
        offer.defaultEffect = offer.outside & DROPEFFECT_LINK;
    return offer;
}

DragSource::Offer DragSource::lastOffer()
{
    return s_lastOffer;
}

unsigned DragSource::effectsAllowed(unsigned possible, const QObject* eventSource)
{
    if (s_running && eventSource)
        return s_running->offer.inside;
    return possible;
}

void DragSource::noteInsideDrop(unsigned effect, const QObject* eventSource)
{
    if (s_running && eventSource)
        s_running->insideDrop = effect & s_running->offer.inside;
}

void DragSource::showInsideEffect(unsigned effect, const QObject* eventSource)
{
    if (!s_running || !eventSource)
        return;
    // A refused drop shows Qt's forbidden cursor whatever the copy's badge;
    // the copy keeps the badge of the last place that took the drag.
    effect &= s_running->offer.inside;
    if (effect & DROPEFFECT_MOVE)
        s_running->show(DROPEFFECT_MOVE);
    else if (effect & DROPEFFECT_COPY)
        s_running->show(DROPEFFECT_COPY);
    else if (effect & DROPEFFECT_LINK)
        s_running->show(DROPEFFECT_LINK);
}

void DragSource::showOutsideEffect()
{
    if (s_running)
        s_running->show(DROPEFFECT_COPY);
}

unsigned DragSource::shownEffect()
{
    return s_running ? s_running->shown : DROPEFFECT_NONE;
}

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

unsigned DragSource::exec(QWidget* source, const QList<QByteArray>& paths, unsigned allowed, unsigned defaultEffect,
                          bool confined)
{
    if (paths.isEmpty() || allowed == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    const Offer offer = offerFor(allowed, defaultEffect, confined);
    s_lastOffer = offer;
    std::unique_ptr<QMimeData> data = filemime::make(paths, false);
    if (const Presenter& present = presenter())
        return present(*data, offer.inside) & offer.inside;
    auto* drag = new QDrag(source); // owned by the source widget; Qt also disposes of it after the drag
    drag->setMimeData(data.release());
    std::vector<std::function<void()>> afterDrag;
    RunningOffer running;
    running.offer = offer;
    if (offer.outside != offer.inside && (offer.outside & DROPEFFECT_COPY)) {
        // Qt shows the copy's cursor everywhere (the one action offered);
        // it is drawn with the real effect's badge over this program's targets.
        const qreal ratio = source ? source->devicePixelRatioF() : qreal(1);
        running.drag = drag;
        for (const unsigned effect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK}) {
            if (effect & offer.inside)
                running.badges.emplace(effect, dragCursorPixmap(effect, ratio));
        }
        running.show(DROPEFFECT_COPY);
    }
    Qt::DropAction result = Qt::IgnoreAction;
    {
        struct RunningDrag {
            RunningDrag(std::vector<std::function<void()>>& tasks, RunningOffer& offer)
            {
                s_afterDrag = &tasks;
                s_running = &offer;
            }
            ~RunningDrag()
            {
                s_afterDrag = nullptr;
                s_running = nullptr;
            }
        } runningDrag(afterDrag, running);
        const CancelOnOtherButton cancelOnOtherButton;
        // Qt offers these to every target; other programs get no more.
        result = drag->exec(Qt::DropActions(int(offer.outside)), Qt::DropAction(int(offer.defaultEffect)));
    }
    for (const std::function<void()>& task : afterDrag)
        task();
    // A drop inside said what it did; one outside did at most what was offered.
    if (running.insideDrop)
        return *running.insideDrop;
    return static_cast<unsigned>(result) & offer.outside;
}

} // namespace platform
