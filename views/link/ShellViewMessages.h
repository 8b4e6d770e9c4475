#pragma once

// The views' own messages, sent by the link to every other registered view.
// WParam/LParam carry absolute or relative identifier lists (owned by the
// sender, valid only during the call).
constexpr unsigned WM_USER = 0x400;
constexpr unsigned WM_SHELLVIEW_SETFOLDER = WM_USER + 0x280;  // WParam: folder
constexpr unsigned WM_SHELLVIEW_SELECTALL = WM_USER + 0x281;
constexpr unsigned WM_SHELLVIEW_REFRESH = WM_USER + 0x282;
constexpr unsigned WM_SHELLVIEW_CHANGED = WM_USER + 0x283;
constexpr unsigned WM_SHELLVIEW_GOUP = WM_USER + 0x284;       // result 1 = handled
constexpr unsigned WM_SHELLVIEW_SELECTITEM = WM_USER + 0x285; // WParam: folder, LParam: item (relative)
