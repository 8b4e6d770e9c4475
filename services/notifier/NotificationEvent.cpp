/*
 * Translates between the notifier's kinds and SHCNE_* events through one table indexed by ordinal:
 * a raw event is searched for in it, a set of kinds is folded into a mask.
 */
#include "services/notifier/NotificationEvent.h"

#include "platform/changes/ShellChangeEvents.h"

using namespace platform;

// Entries follow the enum's order; a kind added or moved there needs the same change here and in
// kNames.
const long NotifyEventFlags[NotificationEventCount] = {
    SHCNE_ASSOCCHANGED, SHCNE_ATTRIBUTES,     SHCNE_UPDATEITEM,  SHCNE_CREATE,          SHCNE_DELETE,
    SHCNE_RENAMEITEM,   SHCNE_DRIVEADD,       SHCNE_DRIVEREMOVED, SHCNE_DRIVEADDGUI,    SHCNE_FREESPACE,
    SHCNE_MEDIAINSERTED, SHCNE_MEDIAREMOVED,  SHCNE_MKDIR,       SHCNE_RMDIR,           SHCNE_RENAMEFOLDER,
    SHCNE_UPDATEDIR,    SHCNE_NETSHARE,       SHCNE_NETUNSHARE,  SHCNE_SERVERDISCONNECT, SHCNE_UPDATEIMAGE,
    SHCNE_ALLEVENTS,
};

TNotificationEvent EventFromRaw(long raw)
{
    // Stops before neUnknown, whose entry is a mask of events. The test is equality, so a raw
    // value combining two events ends as neUnknown.
    for (int kind = 0; kind < neUnknown; ++kind) {
        if (NotifyEventFlags[kind] == raw)
            return static_cast<TNotificationEvent>(kind);
    }
    return neUnknown;
}

long MaskFromEvents(TNotificationEvents events)
{
    long mask = 0;
    for (int kind = 0; kind < NotificationEventCount; ++kind) {
        // Bits 3 and 4 (0x18) give SHCNE_CREATE | SHCNE_DELETE; the neUnknown bit adds
        // SHCNE_ALLEVENTS.
        if (events & EventBit(static_cast<TNotificationEvent>(kind)))
            mask |= NotifyEventFlags[kind];
    }
    return mask;
}

QString EventName(TNotificationEvent event)
{
    static const char* const kNames[NotificationEventCount] = {
        "neAssociationChange", "neAttributesChange", "neFileChange",   "neFileCreate",      "neFileDelete",
        "neFileRename",        "neDriveAdd",         "neDriveRemove",  "neShellDriveAdd",   "neDriveSpaceChange",
        "neMediaInsert",       "neMediaRemove",      "neFolderCreate", "neFolderDelete",    "neFolderRename",
        "neFolderUpdate",      "neNetShare",         "neNetUnShare",   "neServerDisconnect", "neImageListChange",
        "neUnknown",
    };
    return QString::fromLatin1(kNames[event]);
}
