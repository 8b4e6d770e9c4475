#pragma once

#include "services/notifier/NotificationEvent.h"
#include "shell/ShellGlobals.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

// Registers for changes of one folder (optionally with everything below
// it) and a chosen set of kinds, drops quick repeats, and hands each change
// to its owner twice: at once with the identifier lists (OnChangeIDList,
// used by the tree), and after the current event with file-system paths
// (OnChange, used by the list). A pending OnChange never reaches a notifier
// that has been destroyed.
class TZibShellChangeNotifier : public QObject {
    Q_OBJECT
public:
    using TZibShellNotifierEvent = std::function<void(TZibShellChangeNotifier* Sender, TNotificationEvent Event,
                                                      const QString& path1, const QString& path2)>;
    using TZibShellNotifierIDListEvent = std::function<void(TZibShellChangeNotifier* Sender, TNotificationEvent Event,
                                                            PCItemIDList IDList1, PCItemIDList IDList2)>;

    // All kinds but neUnknown.
    static constexpr TNotificationEvents DefaultEventFilter = 0xFFFFF;
    // A change within this many milliseconds of an identical one is a repeat.
    static constexpr quint32 RepeatWindowMs = 1000;

    explicit TZibShellChangeNotifier(QObject* AOwner = nullptr);
    ~TZibShellChangeNotifier() override;

    const QString& Directory() const { return FDirectory; }
    void SetDirectory(const QString& Value);
    bool Enabled() const { return GetEnabled(); }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool Value);
    TNotificationEvents EventFilter() const { return FEventFilter; }
    void SetEventFilter(TNotificationEvents Value);

    TZibShellNotifierEvent OnChange;
    TZibShellNotifierIDListEvent OnChangeIDList;

    void RegisterDirectory();
    void RegisterIDList(PCItemIDList IDList);
    void Deregister();
    unsigned long RegistrationNumber() const { return FNotifyHandle; }
    long RegisteredMask() const { return FRegisteredMask; }

    // Whether OnChange gets the changed objects' paths (true) or empty
    // texts: a handler that reads none spares a path for every change of a
    // burst.
    bool PathsWanted() const { return FPathsWanted; }
    void SetPathsWanted(bool Value) { FPathsWanted = Value; }

    // Hands OnChange to the main thread, to run after the current event.
    // The paths are made only while OnChange is set and they are wanted.
    virtual void DoChange(TZibShellChangeNotifier* Sender, TNotificationEvent Event, const QString& Path1,
                          const QString& Path2);

    // One change as the registry delivers it: raw event bits and the two
    // lists (valid only during the call).
    void ShellNotify(long Raw, PCItemIDList IDList1, PCItemIDList IDList2);

    // The millisecond tick count used by the repeat test (32-bit, wrapping).
    std::function<quint32()> TickCount;

private:
    struct TQueuedChange {
        TZibShellNotifierEvent Handler;
        TZibShellChangeNotifier* Sender;
        TNotificationEvent Event;
        QString Path1;
        QString Path2;
    };
    void DeliverQueuedChanges();

    std::deque<TQueuedChange> FQueuedChanges; // handed over, waiting for their queued call
    bool FDeliveryQueued = false;
    TNotificationEvents FEventFilter = DefaultEventFilter;
    QString FDirectory;
    bool FEnabled = false;
    bool FRecursive = true;
    IdListPtr FLastIDList;
    long FLastEvent = 0;
    unsigned long FNotifyHandle = 0;
    quint32 FLastTick = 0;
    long FRegisteredMask = 0;
    bool FDisabledByFailure = false; // Enabled went False because a registration failed
    bool FPathsWanted = true;
};
