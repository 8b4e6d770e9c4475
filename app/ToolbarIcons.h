#pragma once

#include "platform/core/IconTheme.h"

// The commands of the main window's toolbar, left to right.
enum class ToolbarCommand {
    LargeIcons,
    SmallIcons,
    IconList,
    Details,
    Thumbnails,
    Parent,
    Cut,
    Copy,
    Paste,
    Delete,
    NewFolder,
    Rename,
};

// The picture of `command`: the icon theme's own under one of the command's
// names, else the one the program carries (":/zavel/toolbar/<name>.svg"), so
// every button shows its own command in any desktop. The choice's source
// tells which it was.
platform::IconChoice toolbarIcon(ToolbarCommand command);
