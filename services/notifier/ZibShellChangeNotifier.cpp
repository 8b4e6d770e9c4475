#include "services/notifier/ZibShellChangeNotifier.h"

#include "shell/ShellChangeNotify.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <cstring>

namespace {

quint32 monotonicTicks()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<quint32>(clock.elapsed());
}

// The image index an image-list change carries in its item's first four bytes.
QString imageIndexText(PCItemIDList list)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(list);
    if (!list || GetPidlItemCount(list) == 0)
        return {};
    const unsigned cb = bytes[0] | (bytes[1] << 8);
    if (cb < 2 + 4)
        return {};
    qint32 value = 0;
    std::memcpy(&value, bytes + 2, sizeof value);
    return QString::number(value);
}

} // namespace

TZibShellChangeNotifier::TZibShellChangeNotifier(QObject* AOwner)
    : QObject(AOwner)
    , TickCount(&monotonicTicks)
{
    SetEnabled(ChangeNotifyAvailable());
}

TZibShellChangeNotifier::~TZibShellChangeNotifier()
{
    SetEnabled(false);
}

void TZibShellChangeNotifier::SetDirectory(const QString& Value)
{
    if (Value == FDirectory)
        return;
    FDirectory = Value;
    RegisterDirectory();
}

void TZibShellChangeNotifier::SetRecursive(bool Value)
{
    if (Value == FRecursive)
        return;
    FRecursive = Value;
    RegisterDirectory();
}

void TZibShellChangeNotifier::SetEventFilter(TNotificationEvents Value)
{
    if (Value == FEventFilter)
        return;
    FEventFilter = Value;
    RegisterDirectory();
}

void TZibShellChangeNotifier::SetEnabled(bool Value)
{
    FDisabledByFailure = false;
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    if (Value)
        RegisterDirectory();
    else
        Deregister();
}

void TZibShellChangeNotifier::RegisterDirectory()
{
    // An empty Directory stands for the namespace root.
    const IdListPtr idList = FDirectory.isEmpty() ? CopyPidl(DesktopIDList()) : PathToPidl(nullptr, FDirectory);
    RegisterIDList(idList.get());
}

void TZibShellChangeNotifier::RegisterIDList(PCItemIDList IDList)
{
    if (!ChangeNotifyAvailable()) {
        FEnabled = false;
        return;
    }
    Deregister();
    const long mask = MaskFromEvents(FEventFilter);
    FNotifyHandle = SHChangeNotifyRegister(IDList, FRecursive, mask,
                                           [this](long raw, PCItemIDList a, PCItemIDList b) { ShellNotify(raw, a, b); });
    FRegisteredMask = FNotifyHandle ? mask : 0;
    if (FNotifyHandle == 0) {
        FDisabledByFailure = FDisabledByFailure || FEnabled;
        FEnabled = false;
    } else if (FDisabledByFailure) {
        // One folder that could not be watched must not end live updates
        // for every folder shown after it.
        FDisabledByFailure = false;
        FEnabled = true;
    }
}

void TZibShellChangeNotifier::Deregister()
{
    if (FNotifyHandle == 0)
        return;
    SHChangeNotifyDeregister(FNotifyHandle);
    FNotifyHandle = 0;
    FRegisteredMask = 0;
}

void TZibShellChangeNotifier::ShellNotify(long RawEvent, PCItemIDList IDList1, PCItemIDList IDList2)
{
    if (!FEnabled)
        return;
    const long raw = RawEvent & ~platform::SHCNE_INTERRUPT;
    const TNotificationEvent event = EventFromRaw(raw);
    QString path1;
    QString path2;
    const quint32 now = TickCount();

    if (event != neAssociationChange && event != neImageListChange) {
        const bool repeat = raw == FLastEvent && SameIDList(IDList1, FLastIDList.get())
                         && GetPidlItemCount(IDList1) > 0 && quint32(now - FLastTick) < RepeatWindowMs;
        if (repeat)
            return;
        // Paths are made only for an OnChange that reads them: in a burst of
        // thousands of changes they would be made for nobody otherwise.
        if (OnChange && FPathsWanted) {
            path1 = PidlToPath(IDList1);
            path2 = PidlToPath(IDList2);
        }
    }
    if (event == neImageListChange)
        path1 = imageIndexText(IsWinNT ? IDList2 : IDList1);

    FLastEvent = raw;
    FLastIDList = CopyPidl(IDList1);
    FLastTick = now;

    if (OnChangeIDList)
        OnChangeIDList(this, event, IDList1, IDList2);
    DoChange(this, event, path1, path2);
}

void TZibShellChangeNotifier::DoChange(TZibShellChangeNotifier* Sender, TNotificationEvent Event, const QString& Path1,
                                       const QString& Path2)
{
    if (!OnChange)
        return;
    // One queued call takes every change handed over until it runs, in
    // order; queued on the notifier itself, so Qt drops the call if the
    // notifier (and with it the view that owns it) is destroyed first.
    FQueuedChanges.push_back({OnChange, Sender, Event, Path1, Path2});
    if (!FDeliveryQueued) {
        FDeliveryQueued = true;
        QMetaObject::invokeMethod(this, &TZibShellChangeNotifier::DeliverQueuedChanges, Qt::QueuedConnection);
    }
}

void TZibShellChangeNotifier::DeliverQueuedChanges()
{
    FDeliveryQueued = false;
    // Taken from the front one at a time: a handler that runs the event loop
    // (a message box) lets a delivery from inside it go on with the changes
    // still waiting here, so none overtakes an older one.
    while (!FQueuedChanges.empty()) {
        const TQueuedChange change = std::move(FQueuedChanges.front());
        FQueuedChanges.pop_front();
        change.Handler(change.Sender, change.Event, change.Path1, change.Path2); // the handler of its time
    }
}
