/*
 * Single-bit flags that can be OR-ed into one long, as in PathChange::event, followed by masks
 * that test for a group of them at once.
 */
#pragma once

// Change events, with their customary values: what the change registry
// delivers and what the program's own operations post.
namespace platform {

constexpr long SHCNE_RENAMEITEM = 0x00000001;
constexpr long SHCNE_CREATE = 0x00000002;
constexpr long SHCNE_DELETE = 0x00000004;
constexpr long SHCNE_MKDIR = 0x00000008;
constexpr long SHCNE_RMDIR = 0x00000010;
constexpr long SHCNE_MEDIAINSERTED = 0x00000020;
constexpr long SHCNE_MEDIAREMOVED = 0x00000040;
constexpr long SHCNE_DRIVEREMOVED = 0x00000080;
constexpr long SHCNE_DRIVEADD = 0x00000100;
constexpr long SHCNE_NETSHARE = 0x00000200;
constexpr long SHCNE_NETUNSHARE = 0x00000400;
constexpr long SHCNE_ATTRIBUTES = 0x00000800;
constexpr long SHCNE_UPDATEDIR = 0x00001000;
constexpr long SHCNE_UPDATEITEM = 0x00002000;
constexpr long SHCNE_SERVERDISCONNECT = 0x00004000;
constexpr long SHCNE_UPDATEIMAGE = 0x00008000;
constexpr long SHCNE_DRIVEADDGUI = 0x00010000;
constexpr long SHCNE_RENAMEFOLDER = 0x00020000;
constexpr long SHCNE_FREESPACE = 0x00040000;
constexpr long SHCNE_ASSOCCHANGED = 0x08000000;
// Covers the item and folder events: the five bits 0x1F, ATTRIBUTES, UPDATEDIR and UPDATEITEM
// (0x3800), and RENAMEFOLDER (0x20000). It shares no bit with SHCNE_GLOBALEVENTS, and NETSHARE,
// NETUNSHARE and SERVERDISCONNECT are in neither mask.
constexpr long SHCNE_DISKEVENTS = 0x0002381F;
constexpr long SHCNE_GLOBALEVENTS = 0x0C0581E0;
constexpr long SHCNE_ALLEVENTS = 0x7FFFFFFF;
// The one bit SHCNE_ALLEVENTS leaves out; where long has 64 bits the value is positive.
constexpr long SHCNE_INTERRUPT = static_cast<long>(0x80000000u);

} // namespace platform
