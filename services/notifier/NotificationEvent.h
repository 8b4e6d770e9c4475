#pragma once

#include <QString>

#include <cstdint>

// The kinds of change a notifier reports, in this order; the ordinal is the
// kind's bit in a TNotificationEvents set.
enum TNotificationEvent {
    neAssociationChange,
    neAttributesChange,
    neFileChange,
    neFileCreate,
    neFileDelete,
    neFileRename,
    neDriveAdd,
    neDriveRemove,
    neShellDriveAdd,
    neDriveSpaceChange,
    neMediaInsert,
    neMediaRemove,
    neFolderCreate,
    neFolderDelete,
    neFolderRename,
    neFolderUpdate,
    neNetShare,
    neNetUnShare,
    neServerDisconnect,
    neImageListChange,
    neUnknown,
};
constexpr int NotificationEventCount = neUnknown + 1;

// A set of kinds: bit n stands for the kind of ordinal n.
using TNotificationEvents = std::uint32_t;
constexpr TNotificationEvents EventBit(TNotificationEvent e) { return TNotificationEvents(1) << e; }

// The change event (SHCNE_*) each kind stands for.
extern const long NotifyEventFlags[NotificationEventCount];

// The kind whose event equals `raw` exactly; neUnknown for anything else.
TNotificationEvent EventFromRaw(long raw);
// The registration mask of a set of kinds.
long MaskFromEvents(TNotificationEvents events);
// "neFileCreate" …
QString EventName(TNotificationEvent event);
